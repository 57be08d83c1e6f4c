// Compiled for AVX-512F with AVX2 and FMA (see cmake/ProjectOptions.cmake); called only when
// simd::activeLevel() is avx512. The kernel of reduction_gains_loops.h eight lanes wide,
// with fused multiply-adds; the bound there covers both.
#include <immintrin.h>

#include <cstddef>

namespace ambrel::corekernels {
namespace {

// Intrinsics whose plain forms start from an undefined vector are used in their
// zero-masking forms with every lane selected: GCC 12's headers for the plain forms read an
// uninitialised value (harmless, but it fails the build's warnings).
struct EightLanes {
    using V = __m512d;
    using I = __m512i;
    using M = __mmask8;
    static constexpr std::size_t width = 8;
    static constexpr M every = 0xFF;

    static V set(double x) { return _mm512_set1_pd(x); }
    static I setInteger(long long x) { return _mm512_set1_epi64(x); }
    static V load(const double* p) { return _mm512_loadu_pd(p); }
    static void store(double* p, V v) { _mm512_storeu_pd(p, v); }
    static V add(V a, V b) { return _mm512_add_pd(a, b); }
    static V sub(V a, V b) { return _mm512_sub_pd(a, b); }
    static V mul(V a, V b) { return _mm512_mul_pd(a, b); }
    static V div(V a, V b) { return _mm512_div_pd(a, b); }
    static V mulAdd(V a, V b, V c) { return _mm512_fmadd_pd(a, b, c); }
    static V nearest(V v) { return _mm512_maskz_roundscale_pd(every, v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }
    static V abs(V v) { return _mm512_abs_pd(v); }
    static I bitsOf(V v) { return _mm512_castpd_si512(v); }
    static V fromBits(I i) { return _mm512_castsi512_pd(i); }
    static I andBits(I a, I b) { return _mm512_and_si512(a, b); }
    static I orBits(I a, I b) { return _mm512_or_si512(a, b); }
    static I addBits(I a, I b) { return _mm512_add_epi64(a, b); }
    static I subBits(I a, I b) { return _mm512_sub_epi64(a, b); }
    template <int n>
    static I shiftRight(I a) { return _mm512_maskz_srli_epi64(every, a, n); }
    template <int n>
    static I shiftLeft(I a) { return _mm512_maskz_slli_epi64(every, a, n); }
    static M lessOrEqual(V a, V b) { return _mm512_cmp_pd_mask(a, b, _CMP_LE_OQ); }
    static M atLeast(V a, V b) { return _mm512_cmp_pd_mask(a, b, _CMP_GE_OQ); }
    // One unsigned compare each: a - low wraps past high - low where a < low, and a - 1 wraps
    // to the largest value where a is 0.
    static M within(I a, long long low, long long high) {
        return _mm512_cmple_epu64_mask(_mm512_sub_epi64(a, setInteger(low)), setInteger(high - low));
    }
    static M zeroOrAtLeast(I a, long long low) {
        return _mm512_cmpge_epu64_mask(_mm512_sub_epi64(a, setInteger(1)), setInteger(low - 1));
    }
    static M both(M a, M b) { return static_cast<M>(a & b); }
    static M either(M a, M b) { return static_cast<M>(a | b); }
    static M butNot(M a, M b) { return static_cast<M>(a & ~b); }
    static bool all(M m) { return m == every; }
    static std::size_t count(M m) { return static_cast<std::size_t>(__builtin_popcount(m)); }
    static V select(M m, V a, V b) { return _mm512_mask_blend_pd(m, b, a); }
    // The table's eight entries fill one register.
    static V lookUp(const double* table, I index) {
        return _mm512_maskz_permutexvar_pd(every, index, _mm512_loadu_pd(table));
    }
    static I integers(V n) { return _mm512_maskz_cvtepi32_epi64(every, _mm512_maskz_cvtpd_epi32(every, n)); }
    static V last(V v) { return _mm512_maskz_permutexvar_pd(every, _mm512_set1_epi64(7), v); }
    // Each step multiplies every lane by the lane `distance` before it (1 where there is
    // none): after distances 1, 2 and 4, lane i holds f0 ... fi.
    static V prefixProducts(V f) {
        const V one = _mm512_set1_pd(1.0);
        const V pairs = _mm512_mul_pd(
            f, _mm512_mask_permutexvar_pd(one, 0xFE, _mm512_setr_epi64(0, 0, 1, 2, 3, 4, 5, 6), f));
        const V fours = _mm512_mul_pd(
            pairs, _mm512_mask_permutexvar_pd(one, 0xFC, _mm512_setr_epi64(0, 0, 0, 1, 2, 3, 4, 5), pairs));
        return _mm512_mul_pd(
            fours, _mm512_mask_permutexvar_pd(one, 0xF0, _mm512_setr_epi64(0, 0, 0, 0, 0, 1, 2, 3), fours));
    }
    static void storeFloats(float* p, V v) { _mm256_storeu_ps(p, _mm512_maskz_cvtpd_ps(every, v)); }
    static bool pairsOf(const float* pairs, V& left, V& right) {
        // Channel 0 of the eight frames to the low half, channel 1 to the high.
        const __m512d lanes = _mm512_castps_pd(_mm512_maskz_permutexvar_ps(
            0xFFFF, _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15), _mm512_loadu_ps(pairs)));
        const __m256 l = _mm256_castpd_ps(_mm512_maskz_extractf64x4_pd(0xF, lanes, 0));
        const __m256 r = _mm256_castpd_ps(_mm512_maskz_extractf64x4_pd(0xF, lanes, 1));
        left = _mm512_maskz_cvtps_pd(every, l);
        right = _mm512_maskz_cvtps_pd(every, r);
        return _mm256_movemask_ps(_mm256_cmp_ps(l, r, _CMP_EQ_OQ)) == 0xFF;
    }
};

using W = EightLanes;

} // namespace
} // namespace ambrel::corekernels

#include "ambrel/reduction_gains_loops.h"

std::size_t ambrel::corekernels::reductionGainsAvx512(const double* envelopes, std::size_t length,
                                                      const ReductionLaw& law, const double* left,
                                                      const double* right, double makeup, const float* pairs,
                                                      double* gains, float* outLeft, float* outRight) {
    return reductionGains(envelopes, length, law, left, right, makeup, pairs, gains, outLeft, outRight);
}
