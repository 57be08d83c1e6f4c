#include "norvik/editor/shown_values.h"

#include "norvik/dsp/oversampling_factor.h"
#include "norvik/editor/surface.h"

#include <algorithm>
#include <cmath>

namespace norvik {

namespace {

constexpr std::uint32_t highGainId = 313;  // HIGH Gain of the Stereo bank
constexpr std::uint32_t idsPerBand = 4;

double extraValue(const Surface& surface, int index) { return surface.extraValues[static_cast<std::size_t>(index)]; }

// Integer part of an extra's plain value, limited to 0 ... last.
int plainStep(const Surface& surface, int index, int last) {
    const double p = std::trunc(plain(static_cast<unsigned>(index), extraValue(surface, index)));
    return static_cast<int>(std::clamp(p, 0.0, static_cast<double>(last)));
}

} // namespace

int eqBank(const Surface& surface) {
    const double bank = std::round(plain(extra::eqChannel, extraValue(surface, extra::eqChannel)));
    return static_cast<int>(std::clamp(bank, 0.0, 2.0));
}

std::uint32_t bandGainId(const Surface& surface, int band) {
    return surface.resolvedEqParameter(highGainId - idsPerBand * static_cast<std::uint32_t>(band));
}

int oversamplingChoice(const Surface& surface) {
    const unsigned maximum = maximumFactor(surface.hostSampleRate);
    const int limit = maximum == 4 ? 2 : (maximum == 2 ? 1 : 0);
    return std::min(limit, plainStep(surface, extra::dynamicsOversampling, 2));
}

int uiScaleIndex(const Surface& surface) {
    return plainStep(surface, extra::uiScale, static_cast<int>(uiScalePercents.size()) - 1);
}

int tpdfTargetIndex(const Surface& surface) { return plainStep(surface, extra::tpdfTargetBits, 2); }

int legacyRaw(const Surface& surface, ambrel::Parameter parameter) {
    const double v = surface.legacyValues[ambrel::index(parameter)];
    return ambrel::fromNormalized(parameter, std::isfinite(v) ? v : 0.0);
}

} // namespace norvik
