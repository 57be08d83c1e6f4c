#include "loud_mix.h"

#include <cmath>

namespace bench {

std::vector<float> loudMix() {
    std::vector<float> mix(mixFrames * 2);
    const double pi = 3.14159265358979323846;
    for (std::size_t i = 0; i < mixFrames; ++i) {
        const double t = static_cast<double>(i) / mixRate;
        const double swell = 0.75 + 0.25 * std::sin(2.0 * pi * 1.5 * t);
        mix[2 * i] = static_cast<float>(
            swell * (0.6 * std::sin(2.0 * pi * 110.0 * t) + 0.3 * std::sin(2.0 * pi * 1234.0 * t) +
                     0.15 * std::sin(2.0 * pi * 5555.0 * t)));
        mix[2 * i + 1] = static_cast<float>(
            swell * (0.6 * std::sin(2.0 * pi * 98.0 * t + 0.5) + 0.3 * std::sin(2.0 * pi * 987.0 * t) +
                     0.15 * std::sin(2.0 * pi * 7001.0 * t)));
    }
    return mix;
}

} // namespace bench
