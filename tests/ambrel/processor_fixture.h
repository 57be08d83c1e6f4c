#pragma once

#include "ambrel/processor.h"

#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <utility>
#include <vector>

namespace ambrel::testing {

using Setting = std::pair<Parameter, int>;

// A prepared core with the given raw parameters applied (coefficients up to date).
inline Processor preparedCore(double rate, unsigned channels, std::uint64_t maximumFrames,
                              std::initializer_list<Setting> settings = {}) {
    Processor core;
    core.prepare(rate, channels, maximumFrames);
    for (const auto& [parameter, value] : settings) {
        core.setRaw(parameter, value);
    }
    core.updateCoefficients();
    return core;
}

// Interleaved sine, the same on every channel unless rightAmplitude is given.
inline std::vector<float> sine(std::size_t frames, unsigned channels, double amplitude, double hz,
                               double rate = 44100.0, std::size_t startFrame = 0,
                               double rightAmplitude = -1.0) {
    std::vector<float> x(frames * channels);
    for (std::size_t i = 0; i < frames; ++i) {
        const double phase = 2.0 * 3.14159265358979323846 * hz * static_cast<double>(startFrame + i) / rate;
        for (unsigned k = 0; k < channels; ++k) {
            const double a = (k == 1 && rightAmplitude >= 0.0) ? rightAmplitude : amplitude;
            x[i * channels + k] = static_cast<float>(a * std::sin(phase));
        }
    }
    return x;
}

// Release 100000 makes both attack coefficients 0, so the envelopes never rise and the
// gain stages stay at unity: only trims, make-up and the ceiling clip act.
inline constexpr Setting staticEnvelopes{Parameter::release, 100000};

} // namespace ambrel::testing
