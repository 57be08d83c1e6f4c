// Compiled for AVX-512F with AVX2 and FMA (every *_avx512.cpp is, see
// cmake/ProjectOptions.cmake); called only when simd::activeLevel() is avx512. Eight outputs
// per accumulator: the float products in AVX, each widened and added in its own lane. Where
// the plain forms of the 512-bit intrinsics start from an undefined vector, the zero-masking
// forms with every lane selected stand in (GCC 12's headers for the plain forms read an
// uninitialised value, which fails the build's warnings).
#include <immintrin.h>

#include "norvik/dsp/oversampling_kernel_loops.h"
#include "norvik/dsp/oversampling_kernels.h"

namespace norvik::oversamplingkernels {
namespace {

struct Avx512 {
    using F = __m256;
    using Acc = __m512d;
    static constexpr unsigned width = 8;
    static F load(const float* p) { return _mm256_loadu_ps(p); }
    static void store(float* p, F v) { _mm256_storeu_ps(p, v); }
    static F broadcast(float x) { return _mm256_set1_ps(x); }
    static F multiply(F a, F b) { return _mm256_mul_ps(a, b); }
    static F finish(F y, float limit) {
        const F magnitude = _mm256_andnot_ps(_mm256_set1_ps(-0.0f), y);
        const F finite = _mm256_and_ps(_mm256_cmp_ps(magnitude, _mm256_set1_ps(__builtin_inff()), _CMP_LT_OQ), y);
        return _mm256_min_ps(_mm256_max_ps(finite, _mm256_set1_ps(-limit)), _mm256_set1_ps(limit));
    }
    static int sameBits(F a, F b) {
        return _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(_mm256_castps_si256(a), _mm256_castps_si256(b))));
    }
    static Acc zero() { return _mm512_setzero_pd(); }
    static Acc add(Acc a, F products) { return _mm512_add_pd(a, _mm512_maskz_cvtps_pd(0xFF, products)); }
    static F toFloats(Acc a) { return _mm512_maskz_cvtpd_ps(0xFF, a); }
    static F toFloatsOffset(Acc a, double b) { return toFloats(_mm512_add_pd(a, _mm512_set1_pd(b))); }
    static int atLeast(Acc a, double b) { return _mm512_cmp_pd_mask(_mm512_abs_pd(a), _mm512_set1_pd(b), _CMP_GE_OQ); }
    static __m128i largerBits(__m128i a, __m128i b) { return _mm_max_epi32(a, b); }
};

} // namespace
} // namespace norvik::oversamplingkernels

std::size_t norvik::oversamplingkernels::filterRunAvx512(const FilterRun& run) { return filterRun<Avx512>(run); }

void norvik::oversamplingkernels::clampedSamplesAvx512(const float* in, float* out, std::size_t count, float limit) {
    const __m512 low = _mm512_set1_ps(-limit);
    const __m512 high = _mm512_set1_ps(limit);
    const __m512 infinity = _mm512_set1_ps(__builtin_inff());
    // max(x, -limit) then min(that, limit) is std::clamp's value for every finite x, -0
    // included; the lanes that are not finite become +0.
    const auto clamped = [&](__m512 x) {
        const __mmask16 finite = _mm512_cmp_ps_mask(_mm512_abs_ps(x), infinity, _CMP_LT_OQ);
        return _mm512_maskz_min_ps(finite, _mm512_maskz_max_ps(0xFFFF, x, low), high);
    };
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        _mm512_storeu_ps(out + i, clamped(_mm512_loadu_ps(in + i)));
    }
    if (i < count) {
        const auto tail = static_cast<__mmask16>((1u << (count - i)) - 1);
        _mm512_mask_storeu_ps(out + i, tail, clamped(_mm512_maskz_loadu_ps(tail, in + i)));
    }
}
