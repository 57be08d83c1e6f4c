// Artwork layers of the DITHER and SETTINGS plates: the dither switch, the word-length
// radio rows, the dither type and the four settings selectors.

#include "norvik/editor/painters.h"
#include "norvik/editor/readout_format.h"
#include "norvik/editor/panel_readings.h"
#include "norvik/editor/surface.h"
#include "norvik/editor/titanium_elements.h"
#include "norvik/editor/titanium_layers.h"

#include <array>
#include <cmath>
#include <string>

namespace norvik::titanium {

namespace {

using namespace paint;

double extraValue(const Surface& s, int index) { return s.extraValues[static_cast<std::size_t>(index)]; }

// "Dither YES / NO" stores 0 for "dither on".
double ditherOff(const Surface& s) { return s.legacyValues[ambrel::index(ambrel::Parameter::dither)]; }
bool ditherOn(const Surface& s) { return ditherOff(s) < 0.5; }
bool tpdfSelected(const Surface& s) { return extraValue(s, extra::ditherAlgorithm) >= 0.5; }

// The plate image behind a selector, its label left-aligned and, when it opens a
// choice, the chevron at x0 hanging from the layer's top.
void paintSelector(Canvas& c, Rect plate, Rect labelRect, const std::string& label, float chevronX, float layerTop) {
    c.image(plateImage, plate);
    titaniumSelectorLabel(c, labelRect, label);
    titaniumChevron(c, chevronX, layerTop);
}

// ---- 30: dither switch -------------------------------------------------------------------

void ditherSwitchKey(const Surface& s, int, LayerHash& key) { key.add(ditherOff(s)); }

void paintDitherSwitch(const Surface& s, int, Canvas& c) {
    const bool on = ditherOn(s);
    c.image(knobImage, {1120.0f, 232.0f, 102.0f, 102.0f});
    spoke(c, 1170.0f, 280.0f, on ? 270.0 : 135.0, 26.0f, 43.0f, titaniumAccent, 2.0f);
    c.text(on ? "ON" : "OFF", {1131.0f, 338.0f, 80.0f, 25.0f}, 16.0f, 0xff202a31u, false, alignCentre);
}

// ---- 31: word length: 16, 20, 24 bit (TPDF targets) and 32-bit float (no dither) -------

void wordLengthKey(const Surface& s, int, LayerHash& key) {
    key.add(ditherOff(s)).add(extraValue(s, extra::ditherAlgorithm)).add(extraValue(s, extra::tpdfTargetBits));
}

// Rows 0 ... 2 are the TPDF targets 16, 20, 24 bit; row 3 is 32-bit float, no dither.
bool rowSelected(const Surface& s, int row) {
    if (row == 3) return !ditherOn(s);
    const int target = static_cast<int>(std::trunc(extraPlain(s, extra::tpdfTargetBits)));
    return ditherOn(s) && tpdfSelected(s) && target == row;
}

void paintWordLength(const Surface& s, int, Canvas& c) {
    for (int row = 0; row < 4; ++row) {
        const float y = 379.0f + 50.0f * static_cast<float>(row);
        c.ellipse({1118.0f, y, 25.0f, 25.0f}, 0xff020507u, 0xff10171cu, 0xffcad3dau);
        if (!rowSelected(s, row)) continue;
        c.ellipse({1120.0f, y + 2.0f, 21.0f, 21.0f}, 0xffbcecffu, 0xff386987u, 0xffb6e7ffu);
        c.ellipse({1124.0f, y + 6.0f, 13.0f, 13.0f}, titaniumInk, titaniumInk, 0x00000000u);
    }
}

// ---- 32: dither type -----------------------------------------------------------------------

void ditherTypeKey(const Surface& s, int, LayerHash& key) { key.add(extraValue(s, extra::ditherAlgorithm)); }

void paintDitherType(const Surface& s, int, Canvas& c) {
    paintSelector(c, {1106.0f, 684.0f, 134.0f, 48.0f}, {1118.0f, 684.0f, 89.0f, 48.0f},
                  tpdfSelected(s) ? "TPDF" : "FILTERED", 1216.0f, 682.0f);
}

// ---- 40 ... 43: settings selectors ------------------------------------------------------

void oversamplingKey(const Surface& s, int, LayerHash& key) { key.add(oversamplingChoice(s)); }

void paintOversampling(const Surface& s, int, Canvas& c) {
    paintSelector(c, {1276.0f, 264.0f, 185.0f, 48.0f}, {1288.0f, 264.0f, 140.0f, 48.0f},
                  formatReadout(oversamplingFactor(s), 0) + "x", 1437.0f, 262.0f);
}

// Lookahead is not offered: a plate with a grey note and no chevron.
void paintLookahead(const Surface&, int, Canvas& c) {
    c.image(plateImage, {1276.0f, 376.0f, 185.0f, 48.0f});
    c.text("Unavailable", {1288.0f, 376.0f, 140.0f, 48.0f}, 17.0f, 0xffa5adb3u, false, alignLeft);
}

void meteringKey(const Surface& s, int, LayerHash& key) { key.add(extraValue(s, extra::meteringMode)); }

void paintMetering(const Surface& s, int, Canvas& c) {
    const bool rms = extraValue(s, extra::meteringMode) >= 0.5;
    paintSelector(c, {1276.0f, 490.0f, 185.0f, 48.0f}, {1288.0f, 490.0f, 140.0f, 48.0f}, rms ? "RMS" : "PEAK",
                  1437.0f, 488.0f);
}

void uiScaleKey(const Surface& s, int, LayerHash& key) { key.add(extraValue(s, extra::uiScale)); }

void paintUiScale(const Surface& s, int, Canvas& c) {
    paintSelector(c, {1276.0f, 608.0f, 185.0f, 48.0f}, {1288.0f, 608.0f, 140.0f, 48.0f},
                  formatReadout(uiScalePercent(s), 0) + "%", 1437.0f, 606.0f);
}

constexpr std::array<Layer, 7> layers = {{
    {30, {1110.0f, 227.0f, 123.0f, 137.0f}, 0, ditherSwitchKey, paintDitherSwitch},
    {31, {1113.0f, 375.0f, 137.0f, 180.0f}, 0, wordLengthKey, paintWordLength},
    {32, {1104.0f, 682.0f, 139.0f, 52.0f}, 0, ditherTypeKey, paintDitherType},
    {40, {1274.0f, 262.0f, 190.0f, 53.0f}, 0, oversamplingKey, paintOversampling},
    {41, {1274.0f, 374.0f, 190.0f, 53.0f}, 0, noInputs, paintLookahead},
    {42, {1274.0f, 488.0f, 190.0f, 53.0f}, 0, meteringKey, paintMetering},
    {43, {1274.0f, 606.0f, 190.0f, 53.0f}, 0, uiScaleKey, paintUiScale},
}};

} // namespace

std::span<const Layer> ditherAndSettingsLayers() { return layers; }

} // namespace norvik::titanium
