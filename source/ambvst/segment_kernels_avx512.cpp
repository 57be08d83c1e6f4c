// Compiled for AVX-512F with AVX2 and FMA (every *_avx512.cpp is, see
// cmake/ProjectOptions.cmake); called only when simd::activeLevel() is avx512. Eight frames
// at a time; the frames left over go to the AVX2 forms, which share the loops' arithmetic.
// No fused multiply-adds: every product and sum rounds on its own, as in the loops.
#include <immintrin.h>

#include "ambvst/segment_kernels.h"

#include <cstdint>

namespace ambvst::segmentkernels {
namespace {

// Doubles of the low and high eight floats. The shuffles below are written in their
// zero-masking forms: GCC 12's plain forms start from an uninitialised vector (harmless,
// but it fails the build's warnings).
template <int Half>
__m512d half(__m512 x) {
    return _mm512_maskz_cvtps_pd(0xFF, _mm256_castpd_ps(_mm512_maskz_extractf64x4_pd(0xF, _mm512_castps_pd(x), Half)));
}
__m512d lowHalf(__m512 x) { return half<0>(x); }
__m512d highHalf(__m512 x) { return half<1>(x); }
__m256 toFloats(__m512d x) { return _mm512_maskz_cvtpd_ps(0xFF, x); }
__m512 joined(__m256 low, __m256 high) {
    const __m512d lowOnly = _mm512_maskz_insertf64x4(0xFF, _mm512_setzero_pd(), _mm256_castps_pd(low), 0);
    return _mm512_castpd_ps(_mm512_maskz_insertf64x4(0xFF, lowOnly, _mm256_castps_pd(high), 1));
}
__m512 permuted(__m512 a, __m512i index, __m512 b) { return _mm512_maskz_permutex2var_ps(0xFFFF, a, index, b); }

} // namespace

void fourLanesAvx512(const float* stereo, float* lanes, std::size_t frames, double scale) {
    const __m512d factor = _mm512_set1_pd(scale);
    // Lefts to the low half, rights to the high half.
    const __m512i split = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15);
    // From the frames (a, 0..15) and [mid | side] (b, 16..31): l r m s per frame.
    const __m512i firstFour = _mm512_setr_epi32(0, 1, 16, 24, 2, 3, 17, 25, 4, 5, 18, 26, 6, 7, 19, 27);
    const __m512i lastFour = _mm512_setr_epi32(8, 9, 20, 28, 10, 11, 21, 29, 12, 13, 22, 30, 14, 15, 23, 31);
    std::size_t k = 0;
    for (; k + 8 <= frames; k += 8) {
        const __m512 x = _mm512_loadu_ps(stereo + 2 * k);
        const __m512 lr = _mm512_maskz_permutexvar_ps(0xFFFF, split, x);
        const __m512d l = lowHalf(lr);
        const __m512d r = highHalf(lr);
        const __m256 m = toFloats(_mm512_mul_pd(_mm512_add_pd(l, r), factor));
        const __m256 s = toFloats(_mm512_mul_pd(_mm512_sub_pd(l, r), factor));
        const __m512 ms = joined(m, s);
        _mm512_storeu_ps(lanes + 4 * k, permuted(x, firstFour, ms));
        _mm512_storeu_ps(lanes + 4 * k + 16, permuted(x, lastFour, ms));
    }
    fourLanesAvx2(stereo + 2 * k, lanes + 4 * k, frames - k, scale);
}

void blendAvx512(const float* lanes, float* stereo, std::size_t frames, double scale, double g, double rest) {
    const __m512d factor = _mm512_set1_pd(scale);
    const __m512d gain = _mm512_set1_pd(g);
    const __m512d dry = _mm512_set1_pd(rest);
    // From frames 0..3 (a) and 4..7 (b) of l r m s: l r by frame, m twice by frame, s twice.
    const __m512i leftRight = _mm512_setr_epi32(0, 1, 4, 5, 8, 9, 12, 13, 16, 17, 20, 21, 24, 25, 28, 29);
    const __m512i mids = _mm512_setr_epi32(2, 2, 6, 6, 10, 10, 14, 14, 18, 18, 22, 22, 26, 26, 30, 30);
    const __m512i sides = _mm512_setr_epi32(3, 3, 7, 7, 11, 11, 15, 15, 19, 19, 23, 23, 27, 27, 31, 31);
    // m - s is m + (-s), exactly: the right channel's sides change sign.
    const __m512 rightSign = _mm512_castsi512_ps(
        _mm512_setr_epi32(0, INT32_MIN, 0, INT32_MIN, 0, INT32_MIN, 0, INT32_MIN, 0, INT32_MIN, 0, INT32_MIN, 0,
                          INT32_MIN, 0, INT32_MIN));
    std::size_t k = 0;
    for (; k + 8 <= frames; k += 8) {
        const __m512 a = _mm512_loadu_ps(lanes + 4 * k);
        const __m512 b = _mm512_loadu_ps(lanes + 4 * k + 16);
        const __m512 lr = permuted(a, leftRight, b);
        const __m512 m = permuted(a, mids, b);
        const __m512 s = _mm512_castsi512_ps(
            _mm512_xor_si512(_mm512_castps_si512(permuted(a, sides, b)), _mm512_castps_si512(rightSign)));
        const auto blend = [&](__m512d mid, __m512d side, __m512d dryValue) {
            return toFloats(
                _mm512_add_pd(_mm512_mul_pd(_mm512_mul_pd(_mm512_add_pd(mid, side), factor), gain),
                              _mm512_mul_pd(dryValue, dry)));
        };
        const __m256 low = blend(lowHalf(m), lowHalf(s), lowHalf(lr));
        const __m256 high = blend(highHalf(m), highHalf(s), highHalf(lr));
        _mm512_storeu_ps(stereo + 2 * k, joined(low, high));
    }
    blendAvx2(lanes + 4 * k, stereo + 2 * k, frames - k, scale, g, rest);
}

} // namespace ambvst::segmentkernels
