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

} // namespace norvik
