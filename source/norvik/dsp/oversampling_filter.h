#pragma once

#include <array>
#include <cmath>
#include <cstddef>

namespace norvik {

// The 31-tap direct-form FIR shared by the interpolators and decimators of the
// oversampled dynamics: taps and one channel's circular input history.
inline constexpr std::size_t filterTaps = 31;
using FilterTaps = std::array<float, filterTaps>;
using FilterHistory = std::array<float, filterTaps>;

// Blackman-windowed sinc with its cutoff at 0.5 / factor of the oversampled rate,
// normalised to unit DC gain and rounded to single precision. factor >= 2.
FilterTaps decimationTaps(unsigned factor);

// For each of the first Channels histories, all written at slot newest: the sum over l
// of float(taps[l] * history[(newest - l) mod 31]), accumulated in double in the order of
// l and rounded to single precision. A sum that is not finite, or that does not fit
// single precision, gives 0: the limiter core must never see a non-finite sample. The
// channels' sums share one pass so that their additions overlap; the two loops walk the
// circular history without a modulo per tap.
template <std::size_t Channels, std::size_t Capacity>
inline void convolve(const FilterTaps& taps, const std::array<FilterHistory, Capacity>& histories,
                     std::size_t newest, float* out) {
    static_assert(Channels >= 1 && Channels <= Capacity);
    std::array<double, Channels> sum{};
    std::size_t l = 0;
    for (std::size_t i = newest + 1; i-- > 0; ++l) {
        for (std::size_t k = 0; k < Channels; ++k) {
            sum[k] += static_cast<float>(taps[l] * histories[k][i]);
        }
    }
    for (std::size_t i = filterTaps; i-- > newest + 1; ++l) {
        for (std::size_t k = 0; k < Channels; ++k) {
            sum[k] += static_cast<float>(taps[l] * histories[k][i]);
        }
    }
    for (std::size_t k = 0; k < Channels; ++k) {
        const float y = static_cast<float>(sum[k]);
        out[k] = std::isfinite(y) ? y : 0.0f;
    }
}

} // namespace norvik
