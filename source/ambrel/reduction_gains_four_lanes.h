#pragma once

// The four-lane type W of reduction_gains_loops.h on AVX2, its multiply-add separate or
// fused. Included by reduction_gains_avx2.cpp and reduction_gains_fma.cpp, each compiling it
// for its own instruction set in its own anonymous namespace.
#include <immintrin.h>

#include <cstddef>

namespace ambrel::corekernels {
namespace {

template <bool Fused>
struct FourLanes {
    using V = __m256d;
    using I = __m256i;
    using M = __m256d;  // all ones in the lanes that are set
    static constexpr std::size_t width = 4;

    static V set(double x) { return _mm256_set1_pd(x); }
    static I setInteger(long long x) { return _mm256_set1_epi64x(x); }
    static V load(const double* p) { return _mm256_loadu_pd(p); }
    static void store(double* p, V v) { _mm256_storeu_pd(p, v); }
    static V add(V a, V b) { return _mm256_add_pd(a, b); }
    static V sub(V a, V b) { return _mm256_sub_pd(a, b); }
    static V mul(V a, V b) { return _mm256_mul_pd(a, b); }
    static V div(V a, V b) { return _mm256_div_pd(a, b); }
    static V mulAdd(V a, V b, V c) {
        if constexpr (Fused) {
            return _mm256_fmadd_pd(a, b, c);
        } else {
            return _mm256_add_pd(_mm256_mul_pd(a, b), c);
        }
    }
    static V nearest(V v) { return _mm256_round_pd(v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }
    static V abs(V v) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), v); }
    static I bitsOf(V v) { return _mm256_castpd_si256(v); }
    static V fromBits(I i) { return _mm256_castsi256_pd(i); }
    static I andBits(I a, I b) { return _mm256_and_si256(a, b); }
    static I orBits(I a, I b) { return _mm256_or_si256(a, b); }
    static I addBits(I a, I b) { return _mm256_add_epi64(a, b); }
    static I subBits(I a, I b) { return _mm256_sub_epi64(a, b); }
    template <int n>
    static I shiftRight(I a) { return _mm256_srli_epi64(a, n); }
    template <int n>
    static I shiftLeft(I a) { return _mm256_slli_epi64(a, n); }
    static M lessOrEqual(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_LE_OQ); }
    static M atLeast(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_GE_OQ); }
    static M within(I a, long long low, long long high) {
        return both(greater(a, setInteger(low - 1)), greater(setInteger(high + 1), a));
    }
    static M zeroOrAtLeast(I a, long long low) {
        return either(greater(a, setInteger(low - 1)),
                      _mm256_castsi256_pd(_mm256_cmpeq_epi64(a, _mm256_setzero_si256())));
    }
    static M greater(I a, I b) { return _mm256_castsi256_pd(_mm256_cmpgt_epi64(a, b)); }
    static M both(M a, M b) { return _mm256_and_pd(a, b); }
    static M either(M a, M b) { return _mm256_or_pd(a, b); }
    static M butNot(M a, M b) { return _mm256_andnot_pd(b, a); }
    static bool all(M m) { return _mm256_movemask_pd(m) == 0xF; }
    static std::size_t count(M m) { return static_cast<std::size_t>(__builtin_popcount(_mm256_movemask_pd(m))); }
    static V select(M m, V a, V b) { return _mm256_blendv_pd(b, a, m); }

    // A permute within each half of the table and a blend by the index's bit 2.
    static V lookUp(const double* table, I index) {
        const I twice = _mm256_slli_epi64(_mm256_and_si256(index, _mm256_set1_epi64x(3)), 1);
        // The 32-bit halves 2i and 2i + 1 of entry i, low half first.
        const I halves =
            _mm256_or_si256(twice, _mm256_slli_epi64(_mm256_add_epi64(twice, _mm256_set1_epi64x(1)), 32));
        const V low = _mm256_castps_pd(_mm256_permutevar8x32_ps(_mm256_castpd_ps(_mm256_loadu_pd(table)), halves));
        const V high =
            _mm256_castps_pd(_mm256_permutevar8x32_ps(_mm256_castpd_ps(_mm256_loadu_pd(table + 4)), halves));
        return _mm256_blendv_pd(low, high, _mm256_castsi256_pd(_mm256_slli_epi64(index, 61)));
    }
    static I integers(V n) { return _mm256_cvtepi32_epi64(_mm256_cvtpd_epi32(n)); }
    static V last(V v) { return _mm256_permute4x64_pd(v, _MM_SHUFFLE(3, 3, 3, 3)); }
    // [f0, f0 f1, f1 f2, f2 f3], then [f0, f0 f1, f0 f1 f2, f0 f1 f2 f3].
    static V prefixProducts(V f) {
        const V one = _mm256_set1_pd(1.0);
        const V pairs = _mm256_mul_pd(f, _mm256_blend_pd(_mm256_permute4x64_pd(f, _MM_SHUFFLE(2, 1, 0, 0)), one, 0x1));
        return _mm256_mul_pd(pairs, _mm256_blend_pd(_mm256_permute4x64_pd(pairs, _MM_SHUFFLE(1, 0, 0, 0)), one, 0x3));
    }
    static void storeFloats(float* p, V v) { _mm_storeu_ps(p, _mm256_cvtpd_ps(v)); }
    static bool pairsOf(const float* pairs, V& left, V& right) {
        // Channel 0 of the four frames to the low half, channel 1 to the high.
        const __m256 lanes = _mm256_permutevar8x32_ps(_mm256_loadu_ps(pairs), _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7));
        const __m128 l = _mm256_castps256_ps128(lanes);
        const __m128 r = _mm256_extractf128_ps(lanes, 1);
        left = _mm256_cvtps_pd(l);
        right = _mm256_cvtps_pd(r);
        return _mm_movemask_ps(_mm_cmpeq_ps(l, r)) == 0xF;
    }
};

} // namespace
} // namespace ambrel::corekernels
