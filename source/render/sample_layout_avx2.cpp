// The AVX2 forms of the stereo 32-bit conversions of sample_layout.h. Compiled for AVX2
// (see source/render/CMakeLists.txt); called only when simd::activeLevel() says the CPU
// runs it.
#include <immintrin.h>

#include <cstddef>

namespace norvikrender {

std::size_t toPlanarStereoAvx2(const double* interleaved, std::size_t frames, float* left, float* right) {
    std::size_t i = 0;
    for (; i + 4 <= frames; i += 4) {
        const __m128 first = _mm256_cvtpd_ps(_mm256_loadu_pd(interleaved + 2 * i));      // L0 R0 L1 R1
        const __m128 second = _mm256_cvtpd_ps(_mm256_loadu_pd(interleaved + 2 * i + 4)); // L2 R2 L3 R3
        _mm_storeu_ps(left + i, _mm_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0)));
        _mm_storeu_ps(right + i, _mm_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1)));
    }
    return i;
}

std::size_t fromPlanarStereoAvx2(const float* left, const float* right, std::size_t frames, double* interleaved) {
    std::size_t i = 0;
    for (; i + 4 <= frames; i += 4) {
        const __m128 l = _mm_loadu_ps(left + i);
        const __m128 r = _mm_loadu_ps(right + i);
        _mm256_storeu_pd(interleaved + 2 * i, _mm256_cvtps_pd(_mm_unpacklo_ps(l, r)));     // L0 R0 L1 R1
        _mm256_storeu_pd(interleaved + 2 * i + 4, _mm256_cvtps_pd(_mm_unpackhi_ps(l, r))); // L2 R2 L3 R3
    }
    return i;
}

} // namespace norvikrender
