// Artwork layers of the THRESHOLD and ATTENUATION plates: the threshold fader, the
// gain-reduction columns and the release fader with their read-outs.

#include "norvik/editor/painters.h"
#include "norvik/editor/readout_format.h"
#include "norvik/editor/panel_readings.h"
#include "norvik/editor/surface.h"
#include "norvik/editor/titanium_elements.h"
#include "norvik/editor/titanium_layers.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace norvik::titanium {

namespace {

using namespace paint;

// Both faders run up from y = 700 at value 0; their lit track reaches down to 742.
constexpr float faderZeroY = 700.0f;
constexpr float trackBottom = 742.0f;

double threshold(const Surface& s) { return s.legacyValues[ambrel::index(ambrel::Parameter::threshold)]; }
double release(const Surface& s) { return s.legacyValues[ambrel::index(ambrel::Parameter::release)]; }
double reductionDb(const Surface& s) { return s.meterLevel[2]; }

// A fader's cap picture, placed with its top `above` pixels over the fader position.
struct FaderCap {
    ArtworkImage image;
    float left, above, width, height;
};

constexpr FaderCap thresholdCap{thresholdCapImage, 617.0f, 53.0f, 70.0f, 106.0f};
constexpr FaderCap releaseCap{releaseCapImage, 969.5f, 52.0f, 67.0f, 104.0f};

// Lit track from the fader position down to the track's end, then the cap. The cap
// stays on its travel for values outside 0 ... 1, and NaN reads as 0, as on the
// procedural fader.
void paintFader(Canvas& c, float x, float travel, double value, const FaderCap& cap) {
    const float v = value > 0.0 ? static_cast<float>(std::min(value, 1.0)) : 0.0f;
    const float y = faderZeroY - travel * v;
    c.line(x, y, x, trackBottom, 0x337ecaf2u, 8.0f);
    c.line(x, y, x, trackBottom, titaniumAccent, 2.0f);
    c.image(cap.image, {cap.left, y - cap.above, cap.width, cap.height});
}

// ---- 20, 21: threshold fader and read-out --------------------------------------------

void thresholdKey(const Surface& s, int, LayerHash& key) { key.add(threshold(s)); }

void paintThresholdFader(const Surface& s, int, Canvas& c) {
    paintFader(c, 652.0f, 411.0f, threshold(s), thresholdCap);
}

void paintThresholdReadout(const Surface& s, int, Canvas& c) {
    const double db = legacyRaw(s, ambrel::Parameter::threshold) / 100.0;
    titaniumReadout(c, {596.0f, 770.0f, 147.0f, 41.0f}, formatReadout(db, 2) + " dB");
}

// ---- 22, 23: gain reduction, one segment per dB in both columns ------------------------

void reductionKey(const Surface& s, int, LayerHash& key) { key.add(titaniumLitSegments(reductionDb(s), true)); }

void paintReduction(const Surface& s, int, Canvas& c) {
    titaniumMeter(c, 812.0f, 487.0f, reductionDb(s), 0.0, true);
    titaniumMeter(c, 874.0f, 487.0f, reductionDb(s), 0.0, true);
}

// The read-out shows tenths of a dB.
void reductionReadoutKey(const Surface& s, int, LayerHash& key) { key.add(std::round(reductionDb(s) * 10.0)); }

void paintReductionReadout(const Surface& s, int, Canvas& c) {
    titaniumReadout(c, {802.0f, 769.0f, 123.0f, 40.0f}, formatReadout(reductionDb(s), 1) + " dB");
}

// ---- 24, 25: release fader and read-out ------------------------------------------------

void releaseKey(const Surface& s, int, LayerHash& key) { key.add(release(s)); }

void paintReleaseFader(const Surface& s, int, Canvas& c) {
    paintFader(c, 1003.0f, 349.0f, release(s), releaseCap);
}

void paintReleaseReadout(const Surface& s, int, Canvas& c) {
    const double shown = legacyRaw(s, ambrel::Parameter::release) * 0.01;
    titaniumReadout(c, {958.0f, 769.0f, 95.0f, 40.0f}, formatReadout(shown, 2));
}

constexpr std::array<Layer, 6> layers = {{
    {20, {608.0f, 231.0f, 91.0f, 529.0f}, 0, thresholdKey, paintThresholdFader},
    {21, {594.0f, 768.0f, 152.0f, 46.0f}, 0, thresholdKey, paintThresholdReadout},
    {22, {800.0f, 239.0f, 111.0f, 515.0f}, 0, reductionKey, paintReduction},
    {23, {800.0f, 767.0f, 127.0f, 44.0f}, 0, reductionReadoutKey, paintReductionReadout},
    {24, {966.0f, 300.0f, 74.0f, 458.0f}, 0, releaseKey, paintReleaseFader},
    {25, {956.0f, 767.0f, 100.0f, 44.0f}, 0, releaseKey, paintReleaseReadout},
}};

} // namespace

std::span<const Layer> thresholdAndReleaseLayers() { return layers; }

} // namespace norvik::titanium
