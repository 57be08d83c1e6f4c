#include "norvik/editor/panel_readings.h"

#include "norvik/dsp/oversampling_factor.h"
#include "norvik/editor/surface.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace norvik {

namespace {

constexpr std::array<double, 3> factorTable = {1.0, 2.0, 4.0};
constexpr std::array<double, 5> scaleTable = {75.0, 100.0, 125.0, 150.0, 200.0};

// First extra index of each bank; the gains sit at offsets 1 (LOW) to 13 (HIGH).
constexpr std::array<int, 3> bankStart = {extra::stereoBank, extra::midBank, extra::sideBank};
constexpr int highGainOffset = 13;
constexpr int fieldsPerBand = 4;

// Choices are whole numbers once plain() has rounded them; trunc only guards the cast.
int choiceOf(const Surface& surface, int index) {
    return static_cast<int>(std::trunc(extraPlain(surface, index)));
}

} // namespace

int legacyRaw(const Surface& surface, ambrel::Parameter p) {
    const double v = surface.legacyValues[ambrel::index(p)];
    return ambrel::fromNormalized(p, std::isfinite(v) ? v : 0.0);
}

double extraPlain(const Surface& surface, int index) {
    return plain(static_cast<unsigned>(index), surface.extraValues[static_cast<std::size_t>(index)]);
}

int eqBank(const Surface& surface) {
    return std::clamp(static_cast<int>(std::round(extraPlain(surface, extra::eqChannel))), 0, 2);
}

int bandGainIndex(int bank, int band) {
    return bankStart[static_cast<std::size_t>(std::clamp(bank, 0, 2))] + highGainOffset - fieldsPerBand * band;
}

int oversamplingChoice(const Surface& surface) {
    const unsigned maximum = maximumFactor(surface.hostSampleRate);
    const int limit = maximum == 4 ? 2 : (maximum == 2 ? 1 : 0);
    return std::clamp(choiceOf(surface, extra::dynamicsOversampling), 0, limit);
}

double oversamplingFactor(const Surface& surface) {
    return factorTable[static_cast<std::size_t>(oversamplingChoice(surface))];
}

double uiScalePercent(const Surface& surface) {
    const int index = std::clamp(choiceOf(surface, extra::uiScale), 0, static_cast<int>(scaleTable.size()) - 1);
    return scaleTable[static_cast<std::size_t>(index)];
}

} // namespace norvik
