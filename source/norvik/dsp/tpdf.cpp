#include "norvik/dsp/tpdf.h"

#include <algorithm>
#include <cmath>

namespace norvik {

void Tpdf::reset() {
    state[0] = static_cast<std::uint32_t>(seedWord);
    state[1] = static_cast<std::uint32_t>(seedWord >> 32);
}

double Tpdf::uniform(unsigned channel) {
    std::uint32_t s = state[channel & 1u];
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    state[channel & 1u] = s;
    return static_cast<double>(s) * 0x1p-32;
}

double Tpdf::noise(unsigned channel, unsigned bits) {
    const int b = static_cast<int>(std::clamp(bits, 16u, 24u));
    const double u1 = uniform(channel);
    const double u2 = uniform(channel);
    return (u1 - u2) * std::ldexp(1.0, 1 - b);
}

void Tpdf::addNoise(float* interleaved, unsigned channels, std::size_t frames, unsigned bits) {
    const int b = static_cast<int>(std::clamp(bits, 16u, 24u));
    const double scale = std::ldexp(1.0, 1 - b);
    // Each channel draws from its own generator, so the channels can run one after the other.
    for (unsigned c = 0; c < channels; ++c) {
        std::uint32_t s = state[c & 1u];
        float* x = interleaved + c;
        for (std::size_t k = 0; k < frames; ++k) {
            double u[2];
            for (double& v : u) {
                s ^= s << 13;
                s ^= s >> 17;
                s ^= s << 5;
                v = static_cast<double>(s) * 0x1p-32;
            }
            x[k * channels] = static_cast<float>(static_cast<double>(x[k * channels]) + (u[0] - u[1]) * scale);
        }
        state[c & 1u] = s;
    }
}

} // namespace norvik
