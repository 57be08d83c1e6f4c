#include <emmintrin.h>

#include "norvik/dsp/oversampling_kernels.h"

namespace norvik::oversamplingkernels {
namespace {

struct Sse2 {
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
};

} // namespace
} // namespace norvik::oversamplingkernels

#include "norvik/dsp/oversampling_kernel_loops.h"

void norvik::oversamplingkernels::interpolateSse2(const Interpolation& task) { interpolate<Sse2>(task); }
void norvik::oversamplingkernels::decimateSse2(const Decimation& task) { decimate<Sse2>(task); }
