#include <immintrin.h>

#include "ambrel/legacy_fir_kernels.h"

namespace ambrel::firkernels {
namespace {

struct Sse2 {
    using V = __m128d;
    static constexpr std::uint64_t width = 2;
    static V zero() { return _mm_setzero_pd(); }
    static V broadcast(const double* p) { return _mm_set1_pd(*p); }
    static V load(const double* p) { return _mm_loadu_pd(p); }
    static V add(V a, V b) { return _mm_add_pd(a, b); }
    static V mul(V a, V b) { return _mm_mul_pd(a, b); }
    static void store(double* p, V a) { _mm_storeu_pd(p, a); }
    static V mulAdd(V a, V b, V c) { return add(c, mul(a, b)); }
    static std::uint32_t undecided(V d, V e, float* out) {
        const V sign = _mm_set1_pd(-0.0);
        const V infinity = _mm_set1_pd(__builtin_inf());
        const __m128i lo = _mm_castps_si128(_mm_cvtpd_ps(_mm_sub_pd(d, e)));
        const __m128i hi = _mm_castps_si128(_mm_cvtpd_ps(_mm_add_pd(d, e)));
        const int same = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(lo, hi)));
        const V finite = _mm_and_pd(_mm_cmplt_pd(_mm_andnot_pd(sign, d), infinity), _mm_cmplt_pd(e, infinity));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_castps_si128(_mm_cvtpd_ps(d)));
        return static_cast<std::uint32_t>(~(same & _mm_movemask_pd(finite))) & 0x3u;
    }
};

} // namespace
} // namespace ambrel::firkernels

#include "ambrel/legacy_fir_kernel_loops.h"

void ambrel::firkernels::sumsSse2(const SumTask& task) { allGroups<Sse2>(task); }
