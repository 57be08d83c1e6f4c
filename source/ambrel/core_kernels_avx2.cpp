// Compiled for AVX2 (every *_avx2.cpp is, see cmake/ProjectOptions.cmake); called only
// when simd::activeLevel() says the CPU runs it. No standard-library templates and no
// inline functions shared with other files, so that nothing compiled here can stand in
// for a baseline copy.
#include <immintrin.h>

#include "ambrel/core_kernels.h"

namespace ambrel::corekernels {

void widenAvx2(const float* x, double trim, double* samples, std::size_t length) {
    const __m256d t = _mm256_set1_pd(trim);
    std::size_t j = 0;
    for (; j + 4 <= length; j += 4) {
        _mm256_storeu_pd(samples + j, _mm256_mul_pd(_mm256_cvtps_pd(_mm_loadu_ps(x + j)), t));
    }
    for (; j < length; ++j) {
        samples[j] = static_cast<double>(x[j]) * trim;
    }
}

void levelsAvx2(const double* left, const double* right, double* levels, std::size_t length) {
    const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffffll));
    const __m256d zero = _mm256_setzero_pd();
    // std::max(a, b) is (a < b) ? b : a; maxpd(b, a) gives b where b > a and a elsewhere,
    // the same element for every pair of doubles, NaN included.
    std::size_t j = 0;
    for (; j + 4 <= length; j += 4) {
        __m256d level = _mm256_max_pd(_mm256_and_pd(_mm256_loadu_pd(left + j), magnitude), zero);
        if (right != nullptr) {
            level = _mm256_max_pd(_mm256_and_pd(_mm256_loadu_pd(right + j), magnitude), level);
        }
        _mm256_storeu_pd(levels + j, level);
    }
    for (; j < length; ++j) {
        const double a = __builtin_fabs(left[j]);
        double level = 0.0 < a ? a : 0.0;
        if (right != nullptr) {
            const double b = __builtin_fabs(right[j]);
            level = level < b ? b : level;
        }
        levels[j] = level;
    }
}

void scaleGainPairsAvx2(const double* stageGains, float* pairs, std::size_t frames) {
    std::size_t j = 0;
    for (; j + 2 <= frames; j += 2) {
        // stageGains j, j, j + 1, j + 1 against the two pairs of frames j and j + 1.
        const __m256d g = _mm256_permute4x64_pd(_mm256_castpd128_pd256(_mm_loadu_pd(stageGains + j)),
                                                _MM_SHUFFLE(1, 1, 0, 0));
        _mm_storeu_ps(pairs + 2 * j, _mm256_cvtpd_ps(_mm256_mul_pd(g, _mm256_cvtps_pd(_mm_loadu_ps(pairs + 2 * j)))));
    }
    for (; j < frames; ++j) {
        pairs[2 * j] = static_cast<float>(stageGains[j] * static_cast<double>(pairs[2 * j]));
        pairs[2 * j + 1] = static_cast<float>(stageGains[j] * static_cast<double>(pairs[2 * j + 1]));
    }
}

void makeupAvx2(float* x, double makeup, std::size_t length) {
    const __m256d m = _mm256_set1_pd(makeup);
    std::size_t j = 0;
    for (; j + 4 <= length; j += 4) {
        _mm_storeu_ps(x + j, _mm256_cvtpd_ps(_mm256_mul_pd(m, _mm256_cvtps_pd(_mm_loadu_ps(x + j)))));
    }
    for (; j < length; ++j) {
        x[j] = static_cast<float>(makeup * static_cast<double>(x[j]));
    }
}

} // namespace ambrel::corekernels
