#pragma once

// The true-peak interpolation loop, written once for any vector width. Included only by
// true_peak_sse2.cpp and true_peak_avx2.cpp, each of which defines its vector type S first
// and compiles the loop for its own instruction set. Everything here has internal linkage,
// so that no function compiled for AVX2 can stand in for the baseline copy; it uses no
// standard-library templates for the same reason.
//
// Each lane is one output: two vectors of consecutive outputs of all three phases are in
// flight (six accumulators), so that the additions of different outputs overlap. Every
// output is summed tap by tap from tap 0, exactly as truepeak::peakReference sums it.
//
// S provides, on its vector type V of `width` doubles: zero, broadcast, load (unaligned),
// add, mul, magnitude (|x|), max and largest (the largest lane).

#include "render/true_peak_kernels.h"

namespace norvikrender::truepeak {
namespace {

// One output of one phase as the scalar form computes it.
inline double scalarOutput(const double* phaseTaps, const double* x) {
    double y = phaseTaps[0] * x[0];
    for (std::size_t k = 1; k < tapsPerPhase; ++k)
        y = y + phaseTaps[k] * x[-static_cast<std::ptrdiff_t>(k)];
    return y;
}

inline double scalarPeak(const double* taps, const double* x, std::size_t from, std::size_t to, double peak) {
    for (std::size_t n = from; n < to; ++n) {
        for (std::size_t p = 0; p < interpolatingPhases; ++p) {
            const double y = scalarOutput(taps + p * tapsPerPhase, x + n);
            const double magnitude = y < 0 ? -y : y;
            peak = magnitude > peak ? magnitude : peak;
        }
    }
    return peak;
}

template <class S>
double vectorPeak(const double* taps, const double* x, std::size_t frames) {
    using V = typename S::V;
    constexpr std::size_t w = S::width;
    const double* const taps0 = taps;
    const double* const taps1 = taps + tapsPerPhase;
    const double* const taps2 = taps + 2 * tapsPerPhase;
    V peak = S::zero();
    std::size_t n = 0;
    for (; n + 2 * w <= frames; n += 2 * w) {
        const double* at = x + n;
        const V xa = S::load(at);
        const V xb = S::load(at + w);
        V h = S::broadcast(taps0);
        V a0 = S::mul(h, xa), b0 = S::mul(h, xb);
        h = S::broadcast(taps1);
        V a1 = S::mul(h, xa), b1 = S::mul(h, xb);
        h = S::broadcast(taps2);
        V a2 = S::mul(h, xa), b2 = S::mul(h, xb);
        for (std::size_t k = 1; k < tapsPerPhase; ++k) {
            const V ya = S::load(at - k);
            const V yb = S::load(at + w - k);
            h = S::broadcast(taps0 + k);
            a0 = S::add(a0, S::mul(h, ya));
            b0 = S::add(b0, S::mul(h, yb));
            h = S::broadcast(taps1 + k);
            a1 = S::add(a1, S::mul(h, ya));
            b1 = S::add(b1, S::mul(h, yb));
            h = S::broadcast(taps2 + k);
            a2 = S::add(a2, S::mul(h, ya));
            b2 = S::add(b2, S::mul(h, yb));
        }
        peak = S::max(peak, S::max(S::max(S::magnitude(a0), S::magnitude(b0)),
                                   S::max(S::max(S::magnitude(a1), S::magnitude(b1)),
                                          S::max(S::magnitude(a2), S::magnitude(b2)))));
    }
    return scalarPeak(taps, x, n, frames, S::largest(peak));
}

} // namespace
} // namespace norvikrender::truepeak
