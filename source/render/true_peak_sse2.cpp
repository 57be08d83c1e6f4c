// The SSE2 form of the true-peak interpolation: every x86-64 CPU runs it.
#include <emmintrin.h>

#include "render/true_peak_kernels.h"

namespace norvikrender::truepeak {
namespace {

struct Sse2 {
    using V = __m128d;
    static constexpr std::size_t width = 2;
    static V zero() { return _mm_setzero_pd(); }
    static V broadcast(const double* p) { return _mm_set1_pd(*p); }
    static V load(const double* p) { return _mm_loadu_pd(p); }
    static V add(V a, V b) { return _mm_add_pd(a, b); }
    static V mul(V a, V b) { return _mm_mul_pd(a, b); }
    static V magnitude(V a) { return _mm_andnot_pd(_mm_set1_pd(-0.0), a); }
    static V max(V a, V b) { return _mm_max_pd(a, b); }
    static double largest(V a) {
        const V both = _mm_max_pd(a, _mm_unpackhi_pd(a, a));
        return _mm_cvtsd_f64(both);
    }
};

} // namespace
} // namespace norvikrender::truepeak

#include "render/true_peak_kernel_loops.h"

double norvikrender::truepeak::peakSse2(const double* taps, const double* x, std::size_t frames) {
    return vectorPeak<Sse2>(taps, x, frames);
}
