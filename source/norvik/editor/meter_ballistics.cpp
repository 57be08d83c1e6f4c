#include "norvik/editor/surface.h"

#include <algorithm>
#include <cmath>

namespace norvik {

namespace {

constexpr double longestTick = 0.25;  // a stalled editor does not jump the meters
constexpr double riseTime = 0.015;
constexpr double fallTime = 0.28;
constexpr double peakHoldSeconds = 1.0;
constexpr double peakDecayPerSecond = 2.0723265837;  // natural-log rate, about 18 dB/s
constexpr double silence = 1e-5;
constexpr double visibleChange = 1e-7;

} // namespace

bool Surface::tick(double seconds) {
    // A non-finite or negative interval counts as no time at all.
    const double dt = seconds > 0.0 ? std::min(seconds, longestTick) : 0.0;
    bool changed = false;

    const std::int32_t mode = extraValues[static_cast<std::size_t>(extra::meteringMode)] >= 0.5 ? 1 : 0;
    if (mode != meterMode) {
        meterLevel.fill(0.0);
        meterPeak.fill(0.0);
        meterHold.fill(0.0);
        meterMode = mode;
        changed = true;
    }

    const std::array<double, meterCount> inputs{inputLevel[0], inputLevel[1], attenuationDb, outputLevel[0],
                                                outputLevel[1]};
    for (std::size_t i = 0; i < meterCount; ++i) {
        const bool rightChannel = i == 1 || i == 4;
        if (!hostStereo && rightChannel) {
            changed = changed || meterLevel[i] != 0.0 || meterPeak[i] != 0.0;
            meterLevel[i] = meterPeak[i] = meterHold[i] = 0.0;
            continue;
        }

        // A non-finite reading would stick in the smoothing state; it reads as silence.
        const double x = inputs[i];
        const double target = std::isfinite(x) && x > 0.0 ? x : 0.0;
        const double l0 = meterLevel[i];
        const double p0 = meterPeak[i];

        const double tau = target > l0 ? riseTime : fallTime;
        double level = l0 - std::expm1(-dt / tau) * (target - l0);
        if (level < silence && target == 0.0) {
            level = 0.0;
        }
        meterLevel[i] = level;

        double peak = std::max(level, target);
        if (peak >= p0) {
            meterPeak[i] = peak;
            meterHold[i] = peakHoldSeconds;
        } else {
            meterHold[i] = std::max(meterHold[i] - dt, 0.0);
            if (meterHold[i] > 0.0) {
                peak = p0;
            } else {
                peak = std::max(p0 * std::exp(-peakDecayPerSecond * dt), level);
                meterPeak[i] = peak;
            }
        }
        if (peak < silence) {
            meterPeak[i] = 0.0;
            peak = 0.0;
        }

        changed = changed || std::abs(l0 - level) > visibleChange || std::abs(p0 - peak) > visibleChange;
    }
    return changed;
}

} // namespace norvik
