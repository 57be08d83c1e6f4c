// Artwork layers of the OUTPUT plate: the output meters, their read-outs, the input
// link and the A/B snapshot buttons, and the Output Ceiling read-out.

#include "norvik/editor/control_table.h"
#include "norvik/editor/painters.h"
#include "norvik/editor/panel_readings.h"
#include "norvik/editor/readout_format.h"
#include "norvik/editor/surface.h"
#include "norvik/editor/titanium_elements.h"
#include "norvik/editor/titanium_layers.h"

#include <array>
#include <cmath>

namespace norvik::titanium {

namespace {

using namespace paint;

double outputLevel(const Surface& s, int channel) { return s.meterLevel[static_cast<std::size_t>(3 + channel)]; }
double outputHold(const Surface& s, int channel) { return s.meterPeak[static_cast<std::size_t>(3 + channel)]; }

// ---- 50: output meters -------------------------------------------------------------------

void outputMeterKey(const Surface& s, int, LayerHash& key) {
    key.add(titaniumLitSegments(outputLevel(s, 0), false)).add(titaniumLitSegments(outputLevel(s, 1), false));
    key.add(holdRow(outputHold(s, 0))).add(holdRow(outputHold(s, 1)));
}

void paintOutputMeters(const Surface& s, int, Canvas& c) {
    titaniumMeter(c, 1534.0f, 439.0f, outputLevel(s, 0), outputHold(s, 0), false);
    titaniumMeter(c, 1606.0f, 439.0f, outputLevel(s, 1), outputHold(s, 1), false);
}

// ---- 51: output levels in dB, in tenths as printed ---------------------------------------

void outputReadoutKey(const Surface& s, int, LayerHash& key) {
    key.add(std::round(readoutDb(outputLevel(s, 0)) * 10.0)).add(std::round(readoutDb(outputLevel(s, 1)) * 10.0));
}

void paintOutputReadouts(const Surface& s, int, Canvas& c) {
    titaniumReadout(c, {1501.0f, 714.0f, 84.0f, 37.0f}, formatReadout(readoutDb(outputLevel(s, 0)), 1));
    titaniumReadout(c, {1596.0f, 714.0f, 84.0f, 37.0f}, formatReadout(readoutDb(outputLevel(s, 1)), 1));
}

// ---- 52: input link and A/B snapshots ------------------------------------------------------

void snapshotKey(const Surface& s, int, LayerHash& key) {
    key.add(s.legacyValues[ambrel::index(ambrel::Parameter::inputGang)]).add(s.snapshotSlot);
}

void paintSnapshots(const Surface& s, int, Canvas& c) {
    const bool linked = s.legacyValues[ambrel::index(ambrel::Parameter::inputGang)] >= 0.5;
    titaniumButton(c, {1490.0f, 790.0f, 45.0f, 47.0f}, "", linked);
    // Chain icon: two interlocking links.
    c.arc({1500.0f, 807.0f, 17.0f, 11.0f}, -65.0f, 290.0f, titaniumInk, 2.0f);
    c.arc({1509.0f, 800.0f, 17.0f, 11.0f}, 110.0f, 290.0f, titaniumInk, 2.0f);
    titaniumButton(c, {1540.0f, 790.0f, 45.0f, 47.0f}, "A", s.snapshotSlot == 0);
    titaniumButton(c, {1592.0f, 790.0f, 47.0f, 47.0f}, "B", s.snapshotSlot == 1);
    // "A -> B": copy the current slot to the other. Never active, so in white.
    constexpr Rect copy{1645.0f, 790.0f, 55.0f, 47.0f};
    titaniumButton(c, copy, "", false);
    arrowLabel(c, copy, "A", "B", titaniumButtonLabelSize, titaniumInk, ArrowHeads::forward);
}

// ---- 53: Output Ceiling read-out ------------------------------------------------------------

void ceilingKey(const Surface& s, int, LayerHash& key) {
    key.add(s.legacyValues[ambrel::index(ambrel::Parameter::outputCeiling)]);
}

// Raw hundredths of a dB with 2 decimals, as the threshold's read-out; the field is
// narrow, so the unit is engraved below it on the artwork, as under the output levels.
void paintCeiling(const Surface& s, int, Canvas& c) {
    const double db = legacyRaw(s, ambrel::Parameter::outputCeiling) / 100.0;
    titaniumReadout(c, ceilingField, formatReadout(db, 2), titaniumCeilingReadoutSize);
}

constexpr std::array<Layer, 4> layers = {{
    {50, {1522.0f, 239.0f, 120.0f, 465.0f}, 0, outputMeterKey, paintOutputMeters},
    {51, {1499.0f, 712.0f, 185.0f, 42.0f}, 0, outputReadoutKey, paintOutputReadouts},
    {52, {1488.0f, 787.0f, 216.0f, 54.0f}, 0, snapshotKey, paintSnapshots},
    // A layer restores its rectangle grown by 2 device pixels, 3 artwork pixels in a window
    // of 1200 x 600: the field keeps that far from layer 50 (which ends at x 1642), and this
    // layer as far from the meter column's lit segments (which end at x 1632).
    {53, {ceilingField.x - 1.0f, ceilingField.y - 2.0f, ceilingField.w + 2.0f, ceilingField.h + 4.0f}, 0, ceilingKey,
     paintCeiling},
}};

} // namespace

std::span<const Layer> outputLayers() { return layers; }

} // namespace norvik::titanium
