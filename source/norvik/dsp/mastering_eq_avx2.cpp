// Compiled for AVX2 (every *_avx2.cpp is, see cmake/ProjectOptions.cmake); called only
// when simd::activeLevel() says the CPU runs it.
#include <immintrin.h>

#include "norvik/dsp/mastering_eq_lanes.h"

namespace norvik::eqlanes {
namespace {

// The vector operations Kernel is instantiated with: four doubles per register, with floats
// widened on load and narrowed on store, so the arithmetic stays in double.
struct Avx2 {
    using V = __m256d;
    static constexpr unsigned width = 4;
    static constexpr int allBits = 0xF;
    static V zero() { return _mm256_setzero_pd(); }
    static V set1(double v) { return _mm256_set1_pd(v); }
    // Double buffers must be 32-byte aligned, or this load and the matching store fault; the float
    // versions accept any address.
    static V load(const double* p) { return _mm256_load_pd(p); }
    static void store(double* p, V v) { _mm256_store_pd(p, v); }
    static V loadFloats(const float* p) { return _mm256_cvtps_pd(_mm_loadu_ps(p)); }
    static void storeFloats(float* p, V v) { _mm_storeu_ps(p, _mm256_cvtpd_ps(v)); }
    static V add(V a, V b) { return _mm256_add_pd(a, b); }
    static V sub(V a, V b) { return _mm256_sub_pd(a, b); }
    static V mul(V a, V b) { return _mm256_mul_pd(a, b); }
    static V div(V a, V b) { return _mm256_div_pd(a, b); }
    static V min(V a, V b) { return _mm256_min_pd(a, b); }
    // -0.0 has only its sign bit set, and andnot clears that bit in v.
    static V abs(V v) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), v); }
    // False when either side is NaN, whereas notEqual is true then, even for a NaN compared with
    // itself.
    static V lessThan(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
    static V notEqual(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_NEQ_UQ); }
    static V keep(V mask, V v) { return _mm256_and_pd(mask, v); }
    static V drop(V mask, V v) { return _mm256_andnot_pd(mask, v); }
    // blendv takes its second operand where the mask is set, so a and b are passed in reverse.
    static V select(V mask, V a, V b) { return _mm256_blendv_pd(b, a, mask); }
    static int bits(V mask) { return _mm256_movemask_pd(mask); }
};

} // namespace
} // namespace norvik::eqlanes

#include "norvik/dsp/mastering_eq_kernel_loops.h"

bool norvik::eqlanes::runAvx2(Bank& bank, bool settled, const float* in, float* out, std::size_t frames) {
    return Kernel<Avx2>::run(bank, settled, in, out, frames);
}

// Passes true for settled, so the caller has no say in it, unlike in runAvx2.
bool norvik::eqlanes::runProvenAvx2(Bank& bank, unsigned usedLanes, const float* in, float* out, std::size_t frames) {
    return Kernel<Avx2>::run<true>(bank, true, in, out, frames, usedLanes);
}
