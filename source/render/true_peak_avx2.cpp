// The AVX2 form of the true-peak interpolation. Compiled for AVX2 (never FMA, see
// source/render/CMakeLists.txt); called only when simd::activeLevel() says the CPU runs it.
#include <immintrin.h>

#include "render/true_peak_kernels.h"

namespace norvikrender::truepeak {
namespace {

struct Avx2 {
    using V = __m256d;
    static constexpr std::size_t width = 4;
    static V zero() { return _mm256_setzero_pd(); }
    static V broadcast(const double* p) { return _mm256_broadcast_sd(p); }
    static V load(const double* p) { return _mm256_loadu_pd(p); }
    static V add(V a, V b) { return _mm256_add_pd(a, b); }
    static V mul(V a, V b) { return _mm256_mul_pd(a, b); }
    static V magnitude(V a) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), a); }
    static V max(V a, V b) { return _mm256_max_pd(a, b); }
    static double largest(V a) {
        const __m128d half = _mm_max_pd(_mm256_castpd256_pd128(a), _mm256_extractf128_pd(a, 1));
        return _mm_cvtsd_f64(_mm_max_pd(half, _mm_unpackhi_pd(half, half)));
    }
};

} // namespace
} // namespace norvikrender::truepeak

#include "render/true_peak_kernel_loops.h"

double norvikrender::truepeak::peakAvx2(const double* taps, const double* x, std::size_t frames) {
    return vectorPeak<Avx2>(taps, x, frames);
}
