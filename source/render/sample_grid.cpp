#include "render/sample_grid.h"

#include <cmath>

namespace norvikrender {

int pcmBits(SampleFormat sample) {
    switch (sample) {
    case SampleFormat::pcm16: return 16;
    case SampleFormat::pcm24: return 24;
    case SampleFormat::pcm32: return 32;
    case SampleFormat::float32:
    case SampleFormat::float64: return 0;
    }
    return 0;
}

std::int64_t quantiseSample(double x, int bits) {
    const double scale = std::ldexp(1.0, bits - 1);
    if (std::isnan(x))
        return 0;
    const double scaled = std::nearbyint(x * scale);
    if (scaled >= scale - 1)
        return static_cast<std::int64_t>(scale - 1);
    if (scaled <= -scale)
        return static_cast<std::int64_t>(-scale);
    return static_cast<std::int64_t>(scaled);
}

} // namespace norvikrender
