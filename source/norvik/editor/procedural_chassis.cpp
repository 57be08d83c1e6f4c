#include "norvik/editor/painters.h"
#include "norvik/editor/procedural_panel.h"
#include "norvik/editor/readout_format.h"
#include "norvik/editor/surface.h"

#include <array>
#include <cmath>
#include <string>

namespace norvik::procedural {

namespace {

void sideRail(Canvas& canvas, float c) {
    canvas.box({c - 19.0f, 58.0f, 38.0f, 614.0f}, 18.0f, 0xff050605u, 0xff020303u, 0xff534f40u);
    canvas.box({c - 14.0f, 65.0f, 28.0f, 594.0f}, 14.0f, 0xffa8a797u, 0xff171a16u, 0xff050605u);
    canvas.box({c - 7.0f, 80.0f, 14.0f, 564.0f}, 7.0f, 0xffe2dfcbu, 0xff55564cu, 0xff6e7065u);
    canvas.box({c - 3.0f, 94.0f, 9.0f, 536.0f}, 4.0f, 0xff24251eu, 0xff090c0au, 0xff060805u);
    constexpr std::array<std::array<float, 2>, 3> accents = {{{120.0f, 195.0f}, {320.0f, 395.0f}, {560.0f, 635.0f}}};
    for (const auto& [top, bottom] : accents) {
        canvas.line(c + 5.0f, top, c + 5.0f, bottom, 0x33ffad32u, 9.0f);
        canvas.line(c + 5.0f, top, c + 5.0f, bottom, accent, 2.0f);
    }
    paint::screw(canvas, c, 31.0f);
    paint::screw(canvas, c, 755.0f);
}

void headerDisplays(const Surface& surface, Canvas& canvas) {
    static const std::string channelCaption = "Stereo / Mono";
    static const std::string rateCaption = "Sample Rate";
    static const std::string stereo = "STEREO";
    static const std::string mono = "MONO";
    constexpr std::uint32_t captionInk = 0xffb5e4edu;

    canvas.box({78.0f, 41.0f, 145.0f, 65.0f}, 2.0f, 0xff10130fu, 0xff030504u, 0xff5d5b4du);
    canvas.box({235.0f, 41.0f, 186.0f, 65.0f}, 2.0f, 0xff10130fu, 0xff030504u, 0xff5d5b4du);

    canvas.text(channelCaption, {87.0f, 44.0f, 128.0f, 25.0f}, 15.0f, captionInk, false, alignLeft);
    canvas.text(surface.hostStereo ? stereo : mono, {87.0f, 78.0f, 128.0f, 25.0f}, 17.0f, accent, false, alignLeft);
    canvas.text(rateCaption, {244.0f, 44.0f, 166.0f, 25.0f}, 15.0f, captionInk, false, alignLeft);
    canvas.text(paint::formatReadout(surface.hostSampleRate, 0) + " Hz", {244.0f, 78.0f, 166.0f, 25.0f}, 17.0f,
                accent, false, alignLeft);
}

// Fifteen bars whose height falls off linearly from the middle one.
void logo(Canvas& canvas) {
    constexpr float centreY = 72.0f;
    for (int i = -7; i <= 7; ++i) {
        const float x = 617.0f + 5.0f * static_cast<float>(i + 7);
        const float half = 31.0f - 4.0f * static_cast<float>(std::abs(i));
        canvas.line(x, centreY - half, x, centreY + half, 0x22ffc14eu, 5.0f);
        canvas.line(x, centreY - half, x, centreY + half, accent, 2.0f);
    }
}

void title(Canvas& canvas) {
    static const std::string name = "N O R V I K   Q U E N M A R";
    static const std::string subtitle = "M A S T E R I N G   L I M I T E R";
    canvas.text(name, {700.0f, 29.0f, 590.0f, 46.0f}, 32.0f, ivory, false, alignCentre);
    canvas.text(subtitle, {700.0f, 78.0f, 590.0f, 24.0f}, 17.0f, accent, false, alignCentre);
    canvas.line(704.0f, 105.0f, 790.0f, 105.0f, accent, 1.0f);
    canvas.line(1200.0f, 105.0f, 1286.0f, 105.0f, accent, 1.0f);
}

// The settings button carries a gear instead of a label.
void settingsButton(Canvas& canvas) {
    constexpr float cx = 1474.0f, cy = 72.0f;
    paint::pushButton(canvas, {1443.0f, 45.0f, 62.0f, 55.0f}, std::string(), false);
    for (int k = 0; k < 8; ++k) paint::spoke(canvas, cx, cy, 45.0 * k, 9.0f, 15.0f, ivory, 5.0f);
    canvas.ellipse({1463.0f, 61.0f, 22.0f, 22.0f}, ivory, 0xffa6bab7u, 0xffafc0b8u);
    canvas.ellipse({1470.0f, 68.0f, 8.0f, 8.0f}, 0xff142025u, 0xff142025u, 0xff142025u);
}

} // namespace

void drawChassis(Canvas& canvas) {
    canvas.box({4.0f, 4.0f, 1592.0f, 792.0f}, 27.0f, 0xff514d40u, 0xff090a09u, 0xffb5ad93u);
    canvas.box({14.0f, 14.0f, 1572.0f, 772.0f}, 20.0f, 0xff151512u, 0xff060807u, 0xff050504u);
    sideRail(canvas, 31.0f);
    sideRail(canvas, 1569.0f);
}

void drawHeader(const Surface& surface, Canvas& canvas) {
    canvas.box({63.0f, 24.0f, 1474.0f, 106.0f}, 7.0f, 0xff070c0fu, 0xff05090au, 0xffd0d2c4u);
    canvas.line(70.0f, 28.0f, 1530.0f, 28.0f, 0x6bffffffu, 1.0f);
    headerDisplays(surface, canvas);
    logo(canvas);
    title(canvas);
    settingsButton(canvas);
}

void drawSectionPlates(Canvas& canvas) {
    struct Plate {
        Rect r;
        const char* title;
    };
    static const std::array<Plate, 7> plates = {{
        {{64.0f, 145.0f, 185.0f, 506.0f}, "INPUT"},
        {{256.0f, 145.0f, 235.0f, 506.0f}, "EQ"},
        {{498.0f, 145.0f, 170.0f, 506.0f}, "THRESHOLD"},
        {{675.0f, 145.0f, 270.0f, 506.0f}, "ATTENUATION"},
        {{952.0f, 145.0f, 150.0f, 506.0f}, "DITHER"},
        {{1109.0f, 145.0f, 206.0f, 506.0f}, "SETTINGS"},
        {{1322.0f, 145.0f, 214.0f, 506.0f}, "OUTPUT"},
    }};
    for (const Plate& p : plates) paint::panel(canvas, p.r, p.title);
}

} // namespace norvik::procedural
