// Compiled for AVX-512F with AVX2 and FMA (every *_avx512.cpp is, see
// cmake/ProjectOptions.cmake); called only when simd::activeLevel() is avx512. The same sums
// as legacy_fir_fma.cpp, eight outputs to a vector: each lane's terms, roundings and bound
// are those of the fma level, so legacy_fir.cpp's proof covers it as it stands.
#include "ambrel/legacy_fir_kernels.h"

#include <immintrin.h>

#include <cstdint>

namespace ambrel::firkernels {
namespace {

struct Avx512 {
    using V = __m512d;
    static constexpr std::uint64_t width = 8;
    static V zero() { return _mm512_setzero_pd(); }
    static V broadcast(const double* p) { return _mm512_set1_pd(*p); }
    static V load(const double* p) { return _mm512_loadu_pd(p); }
    static V add(V a, V b) { return _mm512_add_pd(a, b); }
    static V mul(V a, V b) { return _mm512_mul_pd(a, b); }
    static void store(double* p, V a) { _mm512_storeu_pd(p, a); }
    static V mulAdd(V a, V b, V c) { return _mm512_fmadd_pd(a, b, c); }
    // _mm512_cvtpd_ps, in the zero-masking form: GCC 12's header for the plain form reads
    // an uninitialised value (harmless, but it fails the build's warnings).
    static __m256 toFloats(V a) { return _mm512_maskz_cvtpd_ps(0xFF, a); }
    static std::uint64_t undecided(V d, V e, float* out) {
        const V infinity = _mm512_set1_pd(__builtin_inf());
        const __m256i lo = _mm256_castps_si256(toFloats(_mm512_sub_pd(d, e)));
        const __m256i hi = _mm256_castps_si256(toFloats(_mm512_add_pd(d, e)));
        const unsigned same = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(lo, hi))));
        const __mmask8 finite = _mm512_cmp_pd_mask(_mm512_abs_pd(d), infinity, _CMP_LT_OQ) &
                                _mm512_cmp_pd_mask(e, infinity, _CMP_LT_OQ);
        _mm256_storeu_ps(out, toFloats(d));
        return ~(same & finite) & 0xFFu;
    }
};

} // namespace
} // namespace ambrel::firkernels

#include "ambrel/legacy_fir_kernel_loops.h"

void ambrel::firkernels::sumsAvx512(const SumTask& task) { allGroups<Avx512>(task); }
