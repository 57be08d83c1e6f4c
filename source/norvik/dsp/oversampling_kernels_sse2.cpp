#include <emmintrin.h>

#include "norvik/dsp/oversampling_kernel_loops.h"
#include "norvik/dsp/oversampling_kernels.h"

namespace norvik::oversamplingkernels {
namespace {

struct Sse2 : FourFloats {
    struct Acc {
        __m128d low;
        __m128d high;
    };
    static Acc zero() { return Acc{_mm_setzero_pd(), _mm_setzero_pd()}; }
    static Acc add(Acc a, __m128 products) {
        return Acc{_mm_add_pd(a.low, _mm_cvtps_pd(products)),
                   _mm_add_pd(a.high, _mm_cvtps_pd(_mm_movehl_ps(products, products)))};
    }
    static __m128 toFloats(Acc a) { return _mm_movelh_ps(_mm_cvtpd_ps(a.low), _mm_cvtpd_ps(a.high)); }
    static __m128 toFloatsOffset(Acc a, double b) {
        const __m128d offset = _mm_set1_pd(b);
        return toFloats(Acc{_mm_add_pd(a.low, offset), _mm_add_pd(a.high, offset)});
    }
    static int atLeast(Acc a, double b) {
        const __m128d sign = _mm_set1_pd(-0.0);
        const __m128d bound = _mm_set1_pd(b);
        return _mm_movemask_pd(_mm_cmpge_pd(_mm_andnot_pd(sign, a.low), bound)) |
               _mm_movemask_pd(_mm_cmpge_pd(_mm_andnot_pd(sign, a.high), bound)) << 2;
    }
    // SSE2 has no integer max.
    static __m128i largerBits(__m128i a, __m128i b) {
        const __m128i aLarger = _mm_cmpgt_epi32(a, b);
        return _mm_or_si128(_mm_and_si128(aLarger, a), _mm_andnot_si128(aLarger, b));
    }
};

} // namespace
} // namespace norvik::oversamplingkernels


std::size_t norvik::oversamplingkernels::filterRunSse2(const FilterRun& run) { return filterRun<Sse2>(run); }
