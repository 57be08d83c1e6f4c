#pragma once

// The loops of the 31-tap filters' vector forms, written once for both instruction sets.
// Included only by oversampling_kernels_sse2.cpp and oversampling_kernels_avx2.cpp, each
// of which defines S first: its double accumulator Acc for four outputs, zero(),
// add(Acc, __m128 products) (the four float products widened and added, lane by lane) and
// toFloats(Acc). The float arithmetic is SSE in both (VEX-encoded in the AVX2 build).
// Everything here has internal linkage and uses no standard-library templates, so that no
// function compiled for AVX2 can stand in for the baseline copy of another file.
//
// Each output is its own chain of additions in the order of its terms: plain float
// multiplies, exact widening, double additions; never fused.

#include "norvik/dsp/oversampling_kernels.h"

#include <emmintrin.h>

#include <cstddef>

namespace norvik::oversamplingkernels {
namespace {

// The float sum of four outputs: 0 where not finite (convolve's rule).
inline __m128 finiteOrZero(__m128 y) {
    const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), y);
    return _mm_and_ps(_mm_cmplt_ps(magnitude, _mm_set1_ps(__builtin_inff())), y);
}

// Frame i of the interleaved input as the lanes read it: each channel's sample once per
// phase.
template <unsigned Channels>
inline __m128 lanePattern(const float* frame) {
    if constexpr (Channels == 2) {
        return _mm_castsi128_ps(_mm_shuffle_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(frame)),
                                                  _MM_SHUFFLE(1, 0, 1, 0)));
    } else {
        return _mm_set1_ps(*frame);
    }
}

// Input frame i - m; i - m may lie before the block, in the history the task provides.
template <unsigned Channels>
inline const float* frameAt(const float* input, std::size_t i, unsigned m) {
    return input + (static_cast<std::ptrdiff_t>(i) - static_cast<std::ptrdiff_t>(m)) * static_cast<std::ptrdiff_t>(Channels);
}

// Four input frames at a time, so that the chains of different outputs overlap.
template <class S, unsigned Quads, unsigned Channels>
void interpolateFrames(const Interpolation& t) {
    using Acc = typename S::Acc;
    constexpr unsigned together = 4;
    const __m128 low = _mm_set1_ps(-t.clampLimit);
    const __m128 high = _mm_set1_ps(t.clampLimit);
    const unsigned lanes = t.lanes;
    const auto finish = [&](Acc acc, float* out) {
        const __m128 y = _mm_min_ps(_mm_max_ps(finiteOrZero(S::toFloats(acc)), low), high);
        if (lanes >= 4) {
            _mm_storeu_ps(out, y);
        } else {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_castps_si128(y));
        }
    };
    // Frames i .. i + Count - 1.
    const auto frames = [&]<unsigned Count>(std::size_t i) {
        Acc a[Count][Quads];
        for (unsigned f = 0; f < Count; ++f) {
            for (unsigned q = 0; q < Quads; ++q) {
                a[f][q] = S::zero();
            }
        }
        for (unsigned m = 0; m < t.terms; ++m) {
            for (unsigned f = 0; f < Count; ++f) {
                const __m128 x = lanePattern<Channels>(frameAt<Channels>(t.input, i + f, m));
                for (unsigned q = 0; q < Quads; ++q) {
                    const __m128 taps = _mm_load_ps(t.laneTaps + m * lanePadding + 4 * q);
                    a[f][q] = S::add(a[f][q], _mm_mul_ps(taps, x));
                }
            }
        }
        for (unsigned f = 0; f < Count; ++f) {
            for (unsigned q = 0; q < Quads; ++q) {
                finish(a[f][q], t.output + (i + f) * lanes + 4 * q);
            }
        }
    };
    std::size_t i = 0;
    for (; i + together <= t.frames; i += together) {
        frames.template operator()<together>(i);
    }
    for (; i < t.frames; ++i) {
        frames.template operator()<1>(i);
    }
}

template <class S>
void interpolate(const Interpolation& t) {
    if (t.channels == 2) {
        if (t.lanes == 8) {
            interpolateFrames<S, 2, 2>(t);
        } else {
            interpolateFrames<S, 1, 2>(t);
        }
    } else {
        interpolateFrames<S, 1, 1>(t);
    }
}

// Sixteen outputs (four accumulators of four) per pass, so that four chains overlap.
template <class S>
void decimate(const Decimation& t) {
    using Acc = typename S::Acc;
    for (std::size_t i = 0; i < t.frames; i += outputsPerPass) {
        Acc a0 = S::zero();
        Acc a1 = S::zero();
        Acc a2 = S::zero();
        Acc a3 = S::zero();
        for (unsigned l = 0; l < 31; ++l) {
            const __m128 tap = _mm_set1_ps(t.taps[l]);
            const float* x = t.sources[l] + i;
            a0 = S::add(a0, _mm_mul_ps(tap, _mm_loadu_ps(x)));
            a1 = S::add(a1, _mm_mul_ps(tap, _mm_loadu_ps(x + 4)));
            a2 = S::add(a2, _mm_mul_ps(tap, _mm_loadu_ps(x + 8)));
            a3 = S::add(a3, _mm_mul_ps(tap, _mm_loadu_ps(x + 12)));
        }
        _mm_storeu_ps(t.output + i, finiteOrZero(S::toFloats(a0)));
        _mm_storeu_ps(t.output + i + 4, finiteOrZero(S::toFloats(a1)));
        _mm_storeu_ps(t.output + i + 8, finiteOrZero(S::toFloats(a2)));
        _mm_storeu_ps(t.output + i + 12, finiteOrZero(S::toFloats(a3)));
    }
}

} // namespace
} // namespace norvik::oversamplingkernels
