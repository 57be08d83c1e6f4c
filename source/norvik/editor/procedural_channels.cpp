#include "norvik/editor/painters.h"
#include "norvik/editor/panel_readings.h"
#include "norvik/editor/procedural_panel.h"
#include "norvik/editor/readout_format.h"
#include "norvik/editor/surface.h"

#include <string>

namespace norvik::procedural {

namespace {

constexpr float levelMeterHeight = 301.0f;
constexpr float attenuationMeterHeight = 324.0f;
constexpr float thresholdScaleHeight = 330.0f;
constexpr std::uint32_t releaseAccent = 0xffbce9ffu;

constexpr int attenuationMeter = 2;
constexpr int firstOutputMeter = 3;

// A level in dB as the read-outs print it: 1 decimal, never below -96.0.
std::string levelReadout(double level) { return paint::formatReadout(paint::readoutDb(level), 1); }

// The right channel's letter turns into a dash while the plug-in runs in mono.
const std::string& channelLetter(const Surface& surface, int channel) {
    static const std::string left = "L";
    static const std::string right = "R";
    static const std::string none = "--";
    if (channel == 0) return left;
    return surface.hostStereo ? right : none;
}

void readout(Canvas& canvas, Rect r, const std::string& text, std::uint32_t colour) {
    paint::readoutBox(canvas, r);
    canvas.text(text, r, 17.0f, colour, false, alignCentre);
}

double rawOf(const Surface& surface, ambrel::Parameter p) { return static_cast<double>(legacyRaw(surface, p)); }

} // namespace

void drawInputSection(const Surface& surface, Canvas& canvas) {
    static const std::string hard = "HARD";
    static const std::string soft = "SOFT";
    for (int c = 0; c < 2; ++c) {
        const auto fc = static_cast<float>(c);
        const auto i = static_cast<std::size_t>(c);
        canvas.text("P " + levelReadout(surface.meterLevel[i]), {86.0f + 77.0f * fc, 211.0f, 69.0f, 18.0f}, 11.0f,
                    engraving, false, alignCentre);
        paint::meter(canvas, 101.0f + 71.0f * fc, levelMeterHeight, surface.meterLevel[i], surface.meterPeak[i], false);
        const auto trim = c == 0 ? ambrel::Parameter::inputLeft : ambrel::Parameter::inputRight;
        readout(canvas, {86.0f + 77.0f * fc, 558.0f, 69.0f, 30.0f},
                paint::formatReadout(rawOf(surface, trim) / 100.0, 1), accent);
        canvas.text(channelLetter(surface, c), {96.0f + 71.0f * fc, 535.0f, 32.0f, 20.0f}, 11.0f, engraving, false,
                    alignCentre);
    }
    paint::scale(canvas, 129.0f, levelMeterHeight);
    const double mode = surface.legacyValues[ambrel::index(ambrel::Parameter::hardSoft)];
    paint::pushButton(canvas, {86.0f, 603.0f, 69.0f, 32.0f}, hard, mode < 0.5);
    paint::pushButton(canvas, {163.0f, 603.0f, 69.0f, 32.0f}, soft, mode >= 0.5);
}

void drawThresholdSection(const Surface& surface, Canvas& canvas) {
    paint::fader(canvas, 559.0f, 235.0f, 565.0f, surface.legacyValues[ambrel::index(ambrel::Parameter::threshold)],
                 accent);
    paint::scale(canvas, 600.0f, thresholdScaleHeight);
    readout(canvas, {520.0f, 596.0f, 124.0f, 36.0f},
            paint::formatReadout(rawOf(surface, ambrel::Parameter::threshold) / 100.0, 2) + " dB", accent);
}

void drawAttenuationSection(const Surface& surface, Canvas& canvas) {
    static const std::string linked = "LINKED L / R";
    static const std::string release = "RELEASE";
    static const std::string slow = "SLOW";
    static const std::string fast = "FAST";
    static const std::string ms = "ms";

    // Both columns show the one gain reduction the linked limiter applies.
    const double reduction = surface.meterLevel[attenuationMeter];
    paint::meter(canvas, 706.0f, attenuationMeterHeight, reduction, 0.0, true);
    paint::meter(canvas, 759.0f, attenuationMeterHeight, reduction, 0.0, true);
    paint::scale(canvas, 792.0f, attenuationMeterHeight);
    canvas.text(linked, {690.0f, 566.0f, 134.0f, 22.0f}, 10.0f, engraving, false, alignCentre);
    canvas.text(paint::formatReadout(reduction, 1) + " dB", {690.0f, 595.0f, 134.0f, 30.0f}, 17.0f, engraving, false,
                alignCentre);

    canvas.text(release, {842.0f, 225.0f, 96.0f, 30.0f}, 18.0f, engraving, false, alignCentre);
    paint::fader(canvas, 885.0f, 274.0f, 547.0f, surface.legacyValues[ambrel::index(ambrel::Parameter::release)],
                 releaseAccent);
    canvas.line(901.0f, 283.0f, 906.0f, 283.0f, engraving, 1.0f);
    canvas.line(901.0f, 538.0f, 906.0f, 538.0f, engraving, 1.0f);
    canvas.text(slow, {907.0f, 270.0f, 37.0f, 25.0f}, 10.0f, engraving, false, alignLeft);
    canvas.text(fast, {907.0f, 526.0f, 37.0f, 25.0f}, 10.0f, engraving, false, alignLeft);
    readout(canvas, {857.0f, 599.0f, 78.0f, 29.0f},
            paint::formatReadout(rawOf(surface, ambrel::Parameter::release) * 0.01, 2), releaseAccent);
    canvas.text(ms, {857.0f, 628.0f, 78.0f, 15.0f}, 10.0f, engraving, false, alignCentre);
}

// The Output Ceiling between the plate's title and the meter wells, where the input
// plate shows its peak read-outs: the caption, then the value in a read-out box.
void drawCeiling(const Surface& surface, Canvas& canvas) {
    static const std::string caption = "CEILING";
    canvas.text(caption, {1340.0f, 209.0f, 60.0f, 21.0f}, 11.0f, engraving, false, alignRight);
    const Rect field{1406.0f, 208.0f, 96.0f, 22.0f};
    paint::readoutBox(canvas, field);
    canvas.text(paint::formatReadout(rawOf(surface, ambrel::Parameter::outputCeiling) / 100.0, 2) + " dB", field,
                14.0f, accent, false, alignCentre);
}

void drawOutputSection(const Surface& surface, Canvas& canvas) {
    static const std::string a = "A";
    static const std::string b = "B";
    drawCeiling(surface, canvas);
    for (int c = 0; c < 2; ++c) {
        const auto fc = static_cast<float>(c);
        const auto i = static_cast<std::size_t>(firstOutputMeter + c);
        paint::meter(canvas, 1361.0f + 77.0f * fc, levelMeterHeight, surface.meterLevel[i], surface.meterPeak[i],
                     false);
        readout(canvas, {1347.0f + 77.0f * fc, 554.0f, 63.0f, 30.0f}, levelReadout(surface.meterLevel[i]), accent);
        canvas.text(channelLetter(surface, c), {1356.0f + 77.0f * fc, 535.0f, 32.0f, 20.0f}, 11.0f, engraving, false,
                    alignCentre);
    }
    paint::scale(canvas, 1473.0f, levelMeterHeight);

    const bool ganged = surface.legacyValues[ambrel::index(ambrel::Parameter::inputGang)] >= 0.5;
    paint::pushButton(canvas, {1336.0f, 594.0f, 42.0f, 48.0f}, std::string(), ganged);
    canvas.arc({1344.0f, 612.0f, 15.0f, 12.0f}, -70.0f, 300.0f, accent, 2.0f);
    canvas.arc({1355.0f, 612.0f, 15.0f, 12.0f}, 110.0f, 300.0f, accent, 2.0f);
    paint::pushButton(canvas, {1381.0f, 594.0f, 36.0f, 48.0f}, a, surface.snapshotSlot == 0);
    paint::pushButton(canvas, {1420.0f, 594.0f, 36.0f, 48.0f}, b, surface.snapshotSlot == 1);
    // "A <-> B", the copy between the slots; never active.
    constexpr Rect copy{1459.0f, 594.0f, 68.0f, 48.0f};
    paint::pushButton(canvas, copy, std::string(), false);
    paint::arrowLabel(canvas, copy, a, b, 14.0f, paint::pushButtonInk, paint::ArrowHeads::both);
}

} // namespace norvik::procedural
