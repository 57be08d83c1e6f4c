#include "norvik/editor/control_table.h"

namespace norvik {

namespace {

constexpr const char* eqGainHint = "Selected Stereo/Mid/Side EQ gain, -18 to +18 dB";
constexpr const char* tpdfTargetHint = "TPDF noise target; it does not set DAW export format";
constexpr const char* frequencyHint = "Selected band frequency (Hz), logarithmic drag";
constexpr const char* qHint = "Selected band Q, 0.2 to 12";
constexpr const char* bandEnableHint = "Selected band enable";
constexpr const char* meteringHint = "Metering: Peak or RMS";
constexpr const char* scaleHint = "UI scale: 75 / 100 / 125 / 150 / 200 percent";

// Main-panel controls are laid out on the artwork; the overlay pages in logical units.
Control onArtwork(std::int32_t id, ControlKind kind, double option, float x, float y, float w, float h,
                  const char* hint) {
    return Control{artworkToLogicalRect(x, y, w, h), id, kind, option, 0, hint};
}

Control onPage(std::int32_t page, std::int32_t id, ControlKind kind, double option, float x, float y, float w,
               float h, const char* hint) {
    return Control{Rect{x, y, w, h}, id, kind, option, page, hint};
}

} // namespace

Rect artworkToLogicalRect(float x, float y, float w, float h) {
    const float width = static_cast<float>(artworkWidth);
    const float height = static_cast<float>(artworkHeight);
    return Rect{x * logicalWidth / width, y * logicalHeight / height, w * logicalWidth / width,
                h * logicalHeight / height};
}

void appendPanelControls(std::vector<Control>& c) {
    using K = ControlKind;
    c.push_back(onArtwork(-4, K::pageSwitch, 2, 1623, 45, 66, 68, "Open Settings"));
    c.push_back(onArtwork(7, K::choice, 0, 80, 789, 88, 48, "HARD dynamics"));
    c.push_back(onArtwork(7, K::choice, 1, 176, 789, 97, 48, "SOFT dynamics: existing internal oversampling path"));
    c.push_back(onArtwork(3, K::drag, 0, 85, 714, 84, 37, "Input L trim: vertical drag, -30 to 0 dB"));
    c.push_back(onArtwork(4, K::drag, 0, 179, 714, 84, 37, "Input R trim: G links subsequent trim edits"));
    c.push_back(onArtwork(316, K::toggle, 0, 508, 155, 51, 51, "Global EQ enable; smoothed bypass"));
    c.push_back(onArtwork(313, K::drag, 0, 375, 227, 108, 108, eqGainHint));
    c.push_back(onArtwork(309, K::drag, 0, 375, 359, 108, 108, eqGainHint));
    c.push_back(onArtwork(305, K::drag, 0, 375, 495, 108, 108, eqGainHint));
    c.push_back(onArtwork(301, K::drag, 0, 375, 629, 108, 108, eqGainHint));
    c.push_back(onArtwork(-5, K::pageSwitch, 1, 309, 789, 74, 48, "EQ detail and response view"));
    c.push_back(onArtwork(372, K::bankCycle, 0, 390, 789, 80, 48, "Cycle Stereo, Mid and Side EQ banks"));
    c.push_back(onArtwork(-5, K::pageSwitch, 1, 479, 789, 76, 48, "Edit selected EQ bank frequency, Q and bypass"));
    c.push_back(onArtwork(0, K::drag, 0, 608, 234, 91, 523, "Threshold: -30 to 0 dB; original mapping"));
    c.push_back(onArtwork(0, K::drag, 0, 596, 770, 147, 41,
                          "Threshold value: drag, wheel, arrows or double-click reset"));
    c.push_back(onArtwork(2, K::drag, 0, 966, 303, 74, 451,
                          "Release: legacy raw value converted to its nominal milliseconds"));
    c.push_back(onArtwork(8, K::toggle, 0, 1118, 230, 105, 128, "Dither enable (legacy raw 0 enables)"));
    c.push_back(onArtwork(321, K::choice, 0, 1116, 375, 129, 33, tpdfTargetHint));
    c.push_back(onArtwork(321, K::choice, 0.5, 1116, 425, 129, 33, tpdfTargetHint));
    c.push_back(onArtwork(321, K::choice, 1, 1116, 475, 129, 33, tpdfTargetHint));
    c.push_back(onArtwork(320, K::toggle, 0, 1106, 684, 134, 48,
                          "Select legacy filtered noise or floating-output TPDF"));
    c.push_back(onArtwork(332, K::factorCycle, 0, 1276, 264, 185, 48,
                          "Select actual 1x, 2x or 4x dynamics oversampling; reported latency is fixed for the "
                          "prepared configuration"));
    c.push_back(onArtwork(330, K::toggle, 0, 1276, 490, 185, 48, meteringHint));
    c.push_back(onArtwork(331, K::scaleCycle, 0, 1276, 608, 185, 48, scaleHint));
    c.push_back(onPage(2, 332, K::factorCycle, 0, 700, 248, 380, 42, "Select actual 1x, 2x or 4x dynamics oversampling"));
    c.push_back(onPage(2, 330, K::toggle, 0, 700, 390, 380, 42, meteringHint));
    c.push_back(onPage(2, 331, K::scaleCycle, 0, 700, 461, 380, 42, scaleHint));
    c.push_back(onArtwork(5, K::toggle, 0, 1490, 790, 45, 47, "G: original GANG input gain linking"));
    c.push_back(onArtwork(-1, K::recall, 0, 1540, 790, 45, 47, "Recall A; includes EQ and all settings"));
    c.push_back(onArtwork(-2, K::recall, 1, 1592, 790, 47, 47, "Recall B; includes EQ and all settings"));
    c.push_back(onArtwork(-3, K::copy, 0, 1645, 790, 55, 47, "Copy active bank to the other bank"));
    c.push_back(onPage(1, -6, K::pageSwitch, 0, 1120, 187, 64, 31, "Close EQ detail"));
    // EQ detail rows, one per band: frequency, Q and enable of the selected bank.
    for (std::int32_t band = 0; band < 4; ++band) {
        const float y = static_cast<float>(437 + 39 * band);
        const std::int32_t base = 300 + 4 * band;
        c.push_back(onPage(1, base, K::drag, 0, 469, y, 178, 30, frequencyHint));
        c.push_back(onPage(1, base + 2, K::drag, 0, 674, y, 145, 30, qHint));
        c.push_back(onPage(1, base + 3, K::toggle, 0, 846, y, 123, 30, bandEnableHint));
    }
    c.push_back(onPage(2, -6, K::pageSwitch, 0, 1120, 187, 64, 31, "Close Settings"));
    c.push_back(onArtwork(8, K::choice, 1, 1116, 525, 129, 33,
                          "32-bit float: disable integer-target dither; export format is set in your DAW"));
    // Appended after the original table so that every earlier index keeps its meaning;
    // it is therefore also the last control in focus order.
    c.push_back(onArtwork(6, K::drag, 0, ceilingField.x, ceilingField.y, ceilingField.w, ceilingField.h,
                          "Output Ceiling: -30 to 0 dB; drag, wheel, arrows or double-click reset"));
}

} // namespace norvik
