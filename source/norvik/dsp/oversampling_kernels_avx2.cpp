// Compiled for AVX2 (every *_avx2.cpp is, see cmake/ProjectOptions.cmake); called only
// when simd::activeLevel() says the CPU runs it.
#include <immintrin.h>

#include "norvik/dsp/oversampling_kernel_loops.h"
#include "norvik/dsp/oversampling_kernels.h"

namespace norvik::oversamplingkernels {
namespace {

struct Avx2 : FourFloats {
    using Acc = __m256d;
    static Acc zero() { return _mm256_setzero_pd(); }
    static Acc add(Acc a, __m128 products) { return _mm256_add_pd(a, _mm256_cvtps_pd(products)); }
    static __m128 toFloats(Acc a) { return _mm256_cvtpd_ps(a); }
    static __m128 toFloatsOffset(Acc a, double b) { return _mm256_cvtpd_ps(_mm256_add_pd(a, _mm256_set1_pd(b))); }
    static int atLeast(Acc a, double b) {
        return _mm256_movemask_pd(
            _mm256_cmp_pd(_mm256_andnot_pd(_mm256_set1_pd(-0.0), a), _mm256_set1_pd(b), _CMP_GE_OQ));
    }
    static __m128i largerBits(__m128i a, __m128i b) { return _mm_max_epi32(a, b); }
};

} // namespace
} // namespace norvik::oversamplingkernels


std::size_t norvik::oversamplingkernels::filterRunAvx2(const FilterRun& run) { return filterRun<Avx2>(run); }
