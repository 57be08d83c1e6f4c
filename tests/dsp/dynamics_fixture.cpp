#include "dynamics_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace dsptest {

ambrel::RawParameters rawWith(std::initializer_list<Setting> settings) {
    ambrel::RawParameters raw = ambrel::defaultRawParameters();
    for (const auto& [parameter, value] : settings) {
        raw[ambrel::index(parameter)] = value;
    }
    return raw;
}

ambrel::RawParameters transparent(bool soft) {
    return rawWith({{ambrel::Parameter::threshold, 0},
                    {ambrel::Parameter::outputCeiling, 0},
                    {ambrel::Parameter::hardSoft, soft ? 1 : 0}});
}

std::vector<float> loudMix(std::size_t frames, unsigned channels, std::size_t startFrame) {
    std::vector<float> mix(frames * channels);
    const double pi = 3.14159265358979323846;
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(startFrame + i) / 44100.0;
        for (unsigned k = 0; k < channels; ++k) {
            const double detune = 1.0 + 0.13 * k;
            mix[i * channels + k] = static_cast<float>(0.7 * std::sin(2.0 * pi * 97.0 * detune * t) +
                                                       0.35 * std::sin(2.0 * pi * 1234.0 * detune * t) +
                                                       0.2 * std::sin(2.0 * pi * 9876.0 * t));
        }
    }
    return mix;
}

std::vector<float> impulse(std::size_t frames, unsigned channels, float amplitude, std::size_t at) {
    std::vector<float> x(frames * channels, 0.0f);
    for (unsigned k = 0; k < channels; ++k) {
        x[at * channels + k] = amplitude;
    }
    return x;
}

std::vector<float> runProcess(norvik::OversampledDynamics& dynamics, unsigned factor,
                              const std::vector<float>& input, std::size_t block) {
    const unsigned channels = dynamics.channels();
    const std::size_t frames = input.size() / channels;
    std::vector<float> output(input.size(), 0.0f);
    for (std::size_t start = 0; start < frames; start += block) {
        const std::size_t count = std::min(block, frames - start);
        dynamics.process(factor, input.data() + start * channels, output.data() + start * channels, count);
    }
    return output;
}

std::vector<float> runAligned(norvik::OversampledDynamics& dynamics, unsigned factor,
                              const std::vector<float>& input, bool soft, std::size_t block) {
    std::vector<float> output = runProcess(dynamics, factor, input, block);
    const unsigned channels = dynamics.channels();
    for (std::size_t i = 0; i < output.size(); i += channels) {
        dynamics.align(factor, output.data() + i, channels, soft);
    }
    return output;
}

double centre(const std::vector<float>& response, unsigned channels, unsigned channel) {
    double moment = 0.0;
    double sum = 0.0;
    for (std::size_t i = channel, frame = 0; i < response.size(); i += channels, ++frame) {
        moment += static_cast<double>(frame) * response[i];
        sum += response[i];
    }
    return moment / sum;
}

bool identical(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

} // namespace dsptest
