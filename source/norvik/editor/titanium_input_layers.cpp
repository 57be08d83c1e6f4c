// Artwork layers of the header, the INPUT plate and the EQ plate.

#include "norvik/editor/painters.h"
#include "norvik/editor/readout_format.h"
#include "norvik/editor/panel_readings.h"
#include "norvik/editor/surface.h"
#include "norvik/editor/titanium_elements.h"
#include "norvik/editor/titanium_layers.h"

#include <algorithm>
#include <array>
#include <string>

namespace norvik::titanium {

namespace {

using namespace paint;

constexpr float headerTextSize = 22.0f;
constexpr float knobReadoutSize = 16.0f;

// Centre lines of the EQ band knobs, HIGH at the top.
constexpr std::array<float, 4> bandY = {280.0f, 412.0f, 548.0f, 682.0f};

double eqEnable(const Surface& s) { return s.extraValues[static_cast<std::size_t>(extra::eqEnable)]; }

// ---- 1: channel mode and sample rate in the header displays ----------------------------

void headerKey(const Surface& s, int, LayerHash& key) { key.add(s.hostSampleRate).add(s.hostStereo ? 1.0 : 0.0); }

void paintHeader(const Surface& s, int, Canvas& c) {
    c.text(s.hostStereo ? "STEREO" : "MONO", {99.0f, 78.0f, 172.0f, 39.0f}, headerTextSize, titaniumInk, false,
           alignLeft);
    c.text(formatReadout(s.hostSampleRate, 0) + " Hz", {319.0f, 78.0f, 183.0f, 39.0f}, headerTextSize, titaniumInk,
           false, alignLeft);
}

// ---- 2: the settings gear lives in the artwork; the layer only carries its rings --------

void paintNothing(const Surface&, int, Canvas&) {}

// ---- 3: input meters -----------------------------------------------------------------------

void inputMeterKey(const Surface& s, int, LayerHash& key) {
    key.add(titaniumLitSegments(s.meterLevel[0], false)).add(titaniumLitSegments(s.meterLevel[1], false));
    key.add(holdRow(s.meterPeak[0])).add(holdRow(s.meterPeak[1]));
}

void paintInputMeters(const Surface& s, int, Canvas& c) {
    titaniumMeter(c, 113.0f, 439.0f, s.meterLevel[0], s.meterPeak[0], false);
    titaniumMeter(c, 188.0f, 439.0f, s.meterLevel[1], s.meterPeak[1], false);
}

// ---- 4: input trims ----------------------------------------------------------------------

void trimKey(const Surface& s, int, LayerHash& key) { key.add(s.legacyValues[3]).add(s.legacyValues[4]); }

std::string trimText(const Surface& s, ambrel::Parameter p) { return formatReadout(legacyRaw(s, p) / 100.0, 1); }

void paintTrims(const Surface& s, int, Canvas& c) {
    titaniumReadout(c, {85.0f, 714.0f, 84.0f, 37.0f}, trimText(s, ambrel::Parameter::inputLeft));
    titaniumReadout(c, {179.0f, 714.0f, 84.0f, 37.0f}, trimText(s, ambrel::Parameter::inputRight));
}

// ---- 5: HARD / SOFT ------------------------------------------------------------------------

void hardSoftKey(const Surface& s, int, LayerHash& key) { key.add(s.legacyValues[7]); }

void paintHardSoft(const Surface& s, int, Canvas& c) {
    titaniumButton(c, {80.0f, 789.0f, 88.0f, 48.0f}, "HARD", s.legacyValues[7] < 0.5);
    titaniumButton(c, {176.0f, 789.0f, 97.0f, 48.0f}, "SOFT", s.legacyValues[7] >= 0.5);
}

// ---- 6: EQ power button, dimmed while the EQ is off ------------------------------------

void eqPowerKey(const Surface& s, int, LayerHash& key) { key.add(eqEnable(s)); }

void paintEqPower(const Surface& s, int, Canvas& c) {
    c.image(powerButtonImage, {508.0f, 155.0f, 51.0f, 51.0f});
    if (eqEnable(s) < 0.5) c.box({511.0f, 158.0f, 45.0f, 45.0f}, 3.0f, 0x88151c20u, 0x88151c20u, 0xff6b757bu);
}

// ---- 10 ... 13: EQ band knobs of the selected bank ---------------------------------------

// Extra index of band k's gain in the selected bank.
int bandGain(const Surface& s, int band) { return bandGainIndex(eqBank(s), band); }

void bandKey(const Surface& s, int band, LayerHash& key) {
    const int index = bandGain(s, band);
    key.add(s.extraValues[static_cast<std::size_t>(index)]).add(extraIds[static_cast<std::size_t>(index)]);
}

void paintBand(const Surface& s, int band, Canvas& c) {
    const int index = bandGain(s, band);
    const double v = s.extraValues[static_cast<std::size_t>(index)];
    const float y = bandY[static_cast<std::size_t>(band)];
    c.image(knobImage, {378.0f, y - 48.0f, 102.0f, 102.0f});
    // Like the procedural knob, the pointer stays on its travel; NaN reads as the minimum.
    const double travel = v > 0.0 ? std::min(v, 1.0) : 0.0;
    spoke(c, 428.0f, y, 135.0 + 270.0 * travel, 26.0f, 43.0f, titaniumInk, 2.0f);
    const double gainDb = plain(static_cast<unsigned>(index), v);
    titaniumReadout(c, {490.0f, y - 12.0f, 64.0f, 29.0f}, formatReadout(gainDb, 1) + " dB", knobReadoutSize);
}

// ---- 14: EQ, bank and FREQ buttons -------------------------------------------------------

void eqButtonsKey(const Surface& s, int, LayerHash& key) {
    key.add(eqEnable(s)).add(eqBank(s)).add(s.hostStereo ? 1.0 : 0.0);
}

void paintEqButtons(const Surface& s, int, Canvas& c) {
    static const std::array<std::string, 3> bankLabels = {"M/S", "MID", "SIDE"};
    const int bank = eqBank(s);
    titaniumButton(c, {309.0f, 789.0f, 74.0f, 48.0f}, "EQ", eqEnable(s) >= 0.5);
    const Rect bankButton{390.0f, 789.0f, 80.0f, 48.0f};
    const std::string& label = bankLabels[static_cast<std::size_t>(bank)];
    // Bank switching needs a stereo signal; on a mono track the label is greyed.
    if (s.hostStereo) {
        titaniumButton(c, bankButton, label, bank != 0);
    } else {
        titaniumButton(c, bankButton, label, bank != 0, 0xff838c94u);
    }
    titaniumButton(c, {479.0f, 789.0f, 76.0f, 48.0f}, "FREQ", false);
}

constexpr Layer bandLayer(int band) {
    const float y = bandY[static_cast<std::size_t>(band)];
    return {static_cast<std::uint32_t>(10 + band), {367.0f, y - 66.0f, 195.0f, 127.0f}, band, bandKey, paintBand};
}

constexpr std::array<Layer, 11> layers = {{
    {1, {94.0f, 77.0f, 417.0f, 42.0f}, 0, headerKey, paintHeader},
    {2, {1620.0f, 43.0f, 73.0f, 73.0f}, 0, noInputs, paintNothing},
    {3, {100.0f, 239.0f, 125.0f, 465.0f}, 0, inputMeterKey, paintInputMeters},
    {4, {84.0f, 713.0f, 185.0f, 40.0f}, 0, trimKey, paintTrims},
    {5, {78.0f, 787.0f, 199.0f, 53.0f}, 0, hardSoftKey, paintHardSoft},
    {6, {506.0f, 153.0f, 55.0f, 55.0f}, 0, eqPowerKey, paintEqPower},
    bandLayer(0),
    bandLayer(1),
    bandLayer(2),
    bandLayer(3),
    {14, {307.0f, 787.0f, 250.0f, 53.0f}, 0, eqButtonsKey, paintEqButtons},
}};

} // namespace

std::span<const Layer> inputAndEqLayers() { return layers; }

} // namespace norvik::titanium
