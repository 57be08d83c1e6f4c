#pragma once

// The loop of the 31-tap filters' vector form, written once for every instruction set.
// Included only by oversampling_kernels_sse2.cpp, oversampling_kernels_avx2.cpp and
// oversampling_kernels_avx512.cpp, each of which defines S first: `width` outputs per
// accumulator (4 or 8), its float vector F of width floats with load, store, broadcast,
// multiply and finish(F, limit) (0 where not finite, then clamped to +-limit), its double
// accumulator Acc with zero(), add(Acc, F products) (the float products widened and added,
// lane by lane), toFloats(Acc), toFloatsOffset(Acc, double b) (float(a + b) lane by lane),
// atLeast(Acc, double b) (a mask bit per lane: |a| >= b) and sameBits(F, F) (a mask bit per
// lane: the same float bits), and largerBits(__m128i, __m128i) (the larger of two signed
// 32-bit integers, lane by lane). Everything here has internal linkage and uses no
// standard-library templates, so that no function compiled for AVX2 or AVX-512 can stand
// in for the baseline copy of another file.
//
// Each output is its own chain of additions in the order of its terms: plain float
// multiplies, exact widening, double additions; never fused.

#include "norvik/dsp/oversampling_kernels.h"

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace norvik::oversamplingkernels {
namespace {

// The float side of the four-wide forms: SSE (VEX-encoded in the AVX2 build).
struct FourFloats {
    using F = __m128;
    static constexpr unsigned width = 4;
    static F load(const float* p) { return _mm_loadu_ps(p); }
    static void store(float* p, F v) { _mm_storeu_ps(p, v); }
    static F broadcast(float x) { return _mm_set1_ps(x); }
    static F multiply(F a, F b) { return _mm_mul_ps(a, b); }
    static F finish(F y, float limit) {
        const F magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), y);
        const F finite = _mm_and_ps(_mm_cmplt_ps(magnitude, _mm_set1_ps(__builtin_inff())), y);
        return _mm_min_ps(_mm_max_ps(finite, _mm_set1_ps(-limit)), _mm_set1_ps(limit));
    }
    static int sameBits(F a, F b) {
        return _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_castps_si128(a), _mm_castps_si128(b))));
    }
};

// |x| as bits, which order non-negative floats as their values do and put every
// infinity and NaN above the largest finite float.
inline __m128i magnitudeBits(__m128 x) { return _mm_castps_si128(_mm_andnot_ps(_mm_set1_ps(-0.0f), x)); }

template <class S>
inline std::uint32_t largestLane(__m128i v) {
    v = S::largerBits(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
    v = S::largerBits(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(v));
}

// The largest |sample| of rows[r][from .. from + outputsPerPass - 1] over every row, as
// bits.
template <class S>
inline __m128i largestOfPass(const FilterRun& run, std::size_t from) {
    // Two running maxima, so that the chain of comparisons is half as long.
    __m128i even = _mm_setzero_si128();
    __m128i odd = _mm_setzero_si128();
    for (unsigned r = 0; r < run.rowCount; ++r) {
        const float* x = run.rows[r] + from;
        for (unsigned v = 0; v < outputsPerPass; v += 8) {
            even = S::largerBits(even, magnitudeBits(_mm_loadu_ps(x + v)));
            odd = S::largerBits(odd, magnitudeBits(_mm_loadu_ps(x + v + 4)));
        }
    }
    return S::largerBits(even, odd);
}

inline float finished(float y, float limit) {
    y = __builtin_isfinite(y) ? y : 0.0f;
    y = y < -limit ? -limit : y;
    return y > limit ? limit : y;
}

// Output i with every term, one by one: the sum the vector form stands for.
inline float summedInFull(const FilterRun& run, std::size_t i) {
    double sum = 0.0;
    for (unsigned t = 0; t < run.terms; ++t) {
        sum += static_cast<float>(run.taps[t] * run.sources[t][i]);
    }
    return finished(static_cast<float>(sum), run.clampLimit);
}

// Thirty-two outputs per pass (eight accumulators of four, or four of eight), so that
// several chains of additions overlap: enough to keep the vector adders busy.
template <class S>
std::size_t filterRun(const FilterRun& run) {
    using Acc = typename S::Acc;
    constexpr unsigned width = S::width;
    constexpr std::uint32_t laneBits = (1u << width) - 1;
    const bool deciding = run.boundSlope > 0.0;
    constexpr std::uint32_t infinityBits = 0x7F800000u;

    // The largest |sample| of the outputsPerPass samples that precede the pass's own, from
    // row index `reach` on; before the first pass, the reach samples in front of the rows.
    __m128i previous = _mm_setzero_si128();
    if (deciding) {
        std::uint32_t front = 0;
        for (unsigned r = 0; r < run.rowCount; ++r) {
            for (unsigned d = 0; d < run.reach; ++d) {
                std::uint32_t bits;
                std::memcpy(&bits, run.rows[r] + d, sizeof bits);
                bits &= 0x7FFFFFFFu;
                front = bits > front ? bits : front;
            }
        }
        previous = _mm_set1_epi32(static_cast<int>(front));
    }

    std::size_t inFull = 0;
    for (std::size_t i = 0; i < run.frames; i += outputsPerPass) {
        // The bound first, so that it is worked out while the sums run. The pass's outputs
        // read rows[r][i .. i + outputsPerPass - 1 + reach]: its own samples from index
        // reach on and, since reach <= outputsPerPass, those before. M not finite (an
        // infinity or NaN read) leaves every output of the pass to the full sums.
        bool finite = true;
        double b = 0.0;
        if (deciding) {
            const __m128i own = largestOfPass<S>(run, i + run.reach);
            const std::uint32_t largest = largestLane<S>(S::largerBits(own, previous));
            previous = own;
            finite = largest < infinityBits;
            float m;
            std::memcpy(&m, &largest, sizeof m);
            b = finite ? run.boundSlope * static_cast<double>(m) + (largest != 0 ? run.boundFloor : 0.0) : 0.0;
        }

        constexpr unsigned vectors = outputsPerPass / width;
        Acc a[vectors];
        for (unsigned q = 0; q < vectors; ++q) {
            a[q] = S::zero();
        }
        for (unsigned u = 0; u < run.keptCount; ++u) {
            const unsigned t = run.kept[u];
            const auto tap = S::broadcast(run.taps[t]);
            const float* x = run.sources[t] + i;
            for (unsigned q = 0; q < vectors; ++q) {
                a[q] = S::add(a[q], S::multiply(tap, S::load(x + width * q)));
            }
        }

        // Which outputs the vector sums decide: all of them when no term is left out;
        // otherwise those whose float is the same at both ends of D -+ B.
        std::uint32_t undecided = 0;
        if (!finite) {
            undecided = ~std::uint32_t{0} >> (32 - outputsPerPass);
        } else if (deciding && run.keptCount == 1) {
            // D is one float: every double within b of it rounds to it when b <= |D| 2^-26
            // (oversampling_term_plan.cpp).
            const double scaled = b * 0x1p26;
            for (unsigned q = 0; q < vectors; ++q) {
                undecided |= (~static_cast<std::uint32_t>(S::atLeast(a[q], scaled)) & laneBits) << (width * q);
            }
        } else if (deciding) {
            for (unsigned q = 0; q < vectors; ++q) {
                const auto same = S::sameBits(S::toFloatsOffset(a[q], -b), S::toFloatsOffset(a[q], b));
                undecided |= (~static_cast<std::uint32_t>(same) & laneBits) << (width * q);
            }
        }

        float* out = run.output + i;
        for (unsigned q = 0; q < vectors; ++q) {
            S::store(out + width * q, S::finish(S::toFloats(a[q]), run.clampLimit));
        }
        for (; undecided != 0; undecided &= undecided - 1) {
            const unsigned lane = static_cast<unsigned>(__builtin_ctz(undecided));
            out[lane] = summedInFull(run, i + lane);
            ++inFull;
        }
    }
    return inFull;
}

} // namespace
} // namespace norvik::oversamplingkernels
