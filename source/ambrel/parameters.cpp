#include "ambrel/parameters.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace ambrel {
namespace {

constexpr ParameterInfo table[parameterCount] = {
    {-3000, 0, -200, 0},  // threshold
    {-3000, 0, -200, 0},  // second threshold
    {1, 100000, 100, 1},  // release (raw)
    {-3000, 0, 0, 0},     // input left
    {-3000, 0, 0, 0},     // input right
    {0, 1, 1, 0},         // input gang
    {-3000, 0, 0, 0},     // output ceiling
    {0, 1, 0, 0},         // hard / soft
    {0, 1, 1, 0},         // dither yes / no
    {0, 11, 0, 0},        // legacy selector
};

constexpr const char* titles[parameterCount] = {
    "Threshold",      "Second threshold", "Release (raw)", "Input Left",      "Input Right",
    "Input Gang",     "Output Ceiling",   "HARD / SOFT",   "Dither YES / NO", "Legacy selector",
};

constexpr int stepCounts[parameterCount] = {0, 0, 0, 0, 0, 1, 0, 1, 1, 11};

// Above this the inverse logarithmic curve is snapped to its end so that the
// largest normalised value reaches the maximum despite single-precision rounding.
constexpr double logarithmicTop = 0.9999989867210388;

const ParameterInfo& row(Parameter p) {
    if (index(p) >= static_cast<std::size_t>(parameterCount)) {
        throw std::out_of_range("parameter ID");
    }
    return table[index(p)];
}

} // namespace

const ParameterInfo* parameterInfo() { return table; }

const char* parameterTitle(Parameter p) {
    row(p);
    return titles[index(p)];
}

int parameterStepCount(Parameter p) {
    row(p);
    return stepCounts[index(p)];
}

RawParameters defaultRawParameters() {
    RawParameters raw{};
    for (int i = 0; i < parameterCount; ++i) {
        raw[static_cast<std::size_t>(i)] = table[i].defaultValue;
    }
    return raw;
}

double toNormalized(Parameter p, int raw) {
    const ParameterInfo& info = row(p);
    const int clamped = std::clamp(raw, info.minimum, info.maximum);
    double n = static_cast<double>(clamped - info.minimum) /
               static_cast<double>(info.maximum - info.minimum);
    if (info.logarithmic == 1) {
        n = std::log10(n * 999.0 + 1.0) / 3.0;
    }
    return static_cast<double>(static_cast<float>(n));
}

double exactNormalized(Parameter p, int raw) {
    const ParameterInfo& info = row(p);
    const int wanted = std::clamp(raw, info.minimum, info.maximum);
    // fromNormalized rounds to single precision first and never decreases as its argument
    // grows, so walking float by float towards the step finds its nearest value. Every raw
    // step of the table holds floats of its own (its steps are wider than a float's
    // spacing); for these tables the walk is at most one float long. It only ever walks
    // one way, so it ends in any case.
    float n = static_cast<float>(toNormalized(p, wanted));
    int got = fromNormalized(p, n);
    const bool up = got < wanted;
    while (got != wanted && (got < wanted) == up) {
        const float next = std::nextafter(n, up ? 1.0f : 0.0f);
        if (next == n) break;
        n = next;
        got = fromNormalized(p, n);
    }
    return static_cast<double>(n);
}

int fromNormalized(Parameter p, double normalized) {
    if (!std::isfinite(normalized)) {
        throw std::invalid_argument("nonfinite normalized value");
    }
    const ParameterInfo& info = row(p);
    double n = static_cast<double>(static_cast<float>(std::clamp(normalized, 0.0, 1.0)));
    if (info.logarithmic == 1) {
        n = (std::pow(10.0, 3.0 * n) - 1.0) / 999.0;
        if (n >= logarithmicTop) {
            n = 1.0;
        }
    }
    // Truncation toward zero, as the legacy host mapping did.
    const double span = static_cast<double>(info.maximum - info.minimum);
    return info.minimum + static_cast<int>(span * n);
}

} // namespace ambrel
