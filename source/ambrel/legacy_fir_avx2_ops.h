#pragma once

// The 256-bit operations of the legacy resampler's fast sums, shared by the AVX2 build
// (legacy_fir_avx2.cpp) and the AVX2-with-FMA build (legacy_fir_fma.cpp); each adds its
// own mulAdd. Included only by those two files, which are compiled for their instruction
// sets: internal linkage only.
#include <immintrin.h>

#include <cstdint>

namespace ambrel::firkernels {
namespace {

struct Avx2Operations {
    using V = __m256d;
    static constexpr std::uint64_t width = 4;
    static V zero() { return _mm256_setzero_pd(); }
    static V broadcast(const double* p) { return _mm256_broadcast_sd(p); }
    static V load(const double* p) { return _mm256_loadu_pd(p); }
    static V add(V a, V b) { return _mm256_add_pd(a, b); }
    static V mul(V a, V b) { return _mm256_mul_pd(a, b); }
    static void store(double* p, V a) { _mm256_storeu_pd(p, a); }
    static std::uint32_t undecided(V d, V e, float* out) {
        const V sign = _mm256_set1_pd(-0.0);
        const V infinity = _mm256_set1_pd(__builtin_inf());
        const __m128i lo = _mm_castps_si128(_mm256_cvtpd_ps(_mm256_sub_pd(d, e)));
        const __m128i hi = _mm_castps_si128(_mm256_cvtpd_ps(_mm256_add_pd(d, e)));
        const int same = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(lo, hi)));
        const V finite = _mm256_and_pd(_mm256_cmp_pd(_mm256_andnot_pd(sign, d), infinity, _CMP_LT_OQ),
                                       _mm256_cmp_pd(e, infinity, _CMP_LT_OQ));
        _mm_storeu_ps(out, _mm256_cvtpd_ps(d));
        return static_cast<std::uint32_t>(~(same & _mm256_movemask_pd(finite))) & 0xFu;
    }
};

} // namespace
} // namespace ambrel::firkernels
