// Compiled for AVX2 (every *_avx2.cpp is, see cmake/ProjectOptions.cmake); called only
// when simd::activeLevel() says the CPU runs it.
#include <immintrin.h>

#include "norvik/dsp/oversampling_kernels.h"

namespace norvik::oversamplingkernels {
namespace {

struct Avx2 {
    using Acc = __m256d;
    static Acc zero() { return _mm256_setzero_pd(); }
    static Acc add(Acc a, __m128 products) { return _mm256_add_pd(a, _mm256_cvtps_pd(products)); }
    static __m128 toFloats(Acc a) { return _mm256_cvtpd_ps(a); }
};

} // namespace
} // namespace norvik::oversamplingkernels

#include "norvik/dsp/oversampling_kernel_loops.h"

void norvik::oversamplingkernels::interpolateAvx2(const Interpolation& task) { interpolate<Avx2>(task); }
void norvik::oversamplingkernels::decimateAvx2(const Decimation& task) { decimate<Avx2>(task); }
