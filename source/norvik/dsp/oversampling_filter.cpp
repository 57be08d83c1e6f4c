/*
 * Builds a low-pass in two passes: windowed sinc taps, then division by their sum.
 */
#include "norvik/dsp/oversampling_filter.h"

#include <numbers>

namespace norvik {

FilterTaps decimationTaps(unsigned factor) {
    constexpr double pi = std::numbers::pi;
    const double cutoff = 0.5 / static_cast<double>(factor);
    const double span = static_cast<double>(filterTaps - 1);  // 30
    FilterTaps taps{};
    double sum = 0.0;
    for (std::size_t i = 0; i < filterTaps; ++i) {
        const double at = static_cast<double>(i);
        const double n = at - span / 2.0;
        // At i = 15, n is 0 and the quotient would be 0 / 0; its limit is 2 * cutoff, 0.5 at
        // factor 2.
        const double sinc = std::fabs(n) < 1e-12 ? 2.0 * cutoff : std::sin(2.0 * pi * cutoff * n) / (pi * n);
        // Blackman over the 31 points, zero at both ends.
        const double window = (0.42 - 0.5 * std::cos(2.0 * pi * at / span)) + 0.08 * std::cos(4.0 * pi * at / span);
        taps[i] = static_cast<float>(sinc * window);
        // Adds the taps as rounded to float, so the division also corrects for that rounding.
        sum += taps[i];
    }
    for (float& t : taps) {
        t = static_cast<float>(t / sum);
    }
    return taps;
}

} // namespace norvik
