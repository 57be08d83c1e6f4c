// Compiled for AVX-512F with AVX2 and FMA (every *_avx512.cpp is, see
// cmake/ProjectOptions.cmake); called only when simd::activeLevel() is avx512. Eight frames
// at a time, each element with the operations of the AVX2 form (core_kernels_avx2.cpp), which
// takes the frames left over. No fused multiply-adds. The intrinsics whose plain forms start
// from an undefined vector are used in their zero-masking forms with every lane selected
// (GCC 12's headers for the plain forms read an uninitialised value, which fails the build's
// warnings).
#include <immintrin.h>

#include "ambrel/core_kernels.h"

namespace ambrel::corekernels {
namespace {

__m512d widened(const float* x) { return _mm512_maskz_cvtps_pd(0xFF, _mm256_loadu_ps(x)); }
__m256 narrowed(__m512d x) { return _mm512_maskz_cvtpd_ps(0xFF, x); }
// maxpd(b, a) is std::max(a, b) element for element, as in levelsAvx2.
__m512d larger(__m512d a, __m512d b) { return _mm512_maskz_max_pd(0xFF, a, b); }

} // namespace

void stereoStageInputsAvx512(const float* left, const float* right, const double (&trims)[2], double* wideLeft,
                             double* wideRight, double* levels, std::size_t length) {
    const __m512d trimLeft = _mm512_set1_pd(trims[0]);
    const __m512d trimRight = _mm512_set1_pd(trims[1]);
    std::size_t j = 0;
    for (; j + 8 <= length; j += 8) {
        const __m512d l = _mm512_mul_pd(widened(left + j), trimLeft);
        const __m512d r = _mm512_mul_pd(widened(right + j), trimRight);
        _mm512_storeu_pd(wideLeft + j, l);
        _mm512_storeu_pd(wideRight + j, r);
        _mm512_storeu_pd(levels + j, larger(_mm512_abs_pd(r), larger(_mm512_abs_pd(l), _mm512_setzero_pd())));
    }
    stereoStageInputsAvx2(left + j, right + j, trims, wideLeft + j, wideRight + j, levels + j, length - j);
}

void scaleGainPairsAvx512(const double* stageGains, float* pairs, std::size_t frames) {
    // Each frame's stage gain twice, for its two pairs: frames 0..3, then 4..7.
    const __m512i firstFour = _mm512_setr_epi64(0, 0, 1, 1, 2, 2, 3, 3);
    const __m512i lastFour = _mm512_setr_epi64(4, 4, 5, 5, 6, 6, 7, 7);
    std::size_t j = 0;
    for (; j + 8 <= frames; j += 8) {
        const __m512d g = _mm512_loadu_pd(stageGains + j);
        float* p = pairs + 2 * j;
        const __m256 low = narrowed(_mm512_mul_pd(_mm512_maskz_permutexvar_pd(0xFF, firstFour, g), widened(p)));
        const __m256 high = narrowed(_mm512_mul_pd(_mm512_maskz_permutexvar_pd(0xFF, lastFour, g), widened(p + 8)));
        _mm256_storeu_ps(p, low);
        _mm256_storeu_ps(p + 8, high);
    }
    scaleGainPairsAvx2(stageGains + j, pairs + 2 * j, frames - j);
}

} // namespace ambrel::corekernels
