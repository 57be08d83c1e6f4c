/*
 * Supplies two-lane double-precision SSE2 operations to the Kernel template and exposes two
 * instantiations of its run function, one taking the settled state from the caller and one fixed
 * to settled coefficients.
 */
#include <emmintrin.h>

#include "norvik/dsp/mastering_eq_lanes.h"

namespace norvik::eqlanes {
namespace {

struct Sse2 {
    using V = __m128d;
    static constexpr unsigned width = 2;
    static constexpr int allBits = 0x3;
    static V zero() { return _mm_setzero_pd(); }
    static V set1(double v) { return _mm_set1_pd(v); }
    // Needs a 16-byte aligned address; in the 32-byte aligned Bank, lanes 0 and 2 of every row
    // qualify, lanes 1 and 3 do not.
    static V load(const double* p) { return _mm_load_pd(p); }
    static void store(double* p, V v) { _mm_store_pd(p, v); }
    // Reads exactly two floats, with no alignment requirement, and widens them without loss.
    static V loadFloats(const float* p) {
        return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
    }
    // Narrowing rounds to single precision; only the low eight bytes are written, so the floats
    // after p[1] stay untouched.
    static void storeFloats(float* p, V v) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_castps_si128(_mm_cvtpd_ps(v)));
    }
    static V add(V a, V b) { return _mm_add_pd(a, b); }
    static V sub(V a, V b) { return _mm_sub_pd(a, b); }
    static V mul(V a, V b) { return _mm_mul_pd(a, b); }
    static V div(V a, V b) { return _mm_div_pd(a, b); }
    // Operand order matters: if either value is NaN, the result is b.
    static V min(V a, V b) { return _mm_min_pd(a, b); }
    static V abs(V v) { return _mm_andnot_pd(_mm_set1_pd(-0.0), v); }
    static V lessThan(V a, V b) { return _mm_cmplt_pd(a, b); }
    // True also when either operand is NaN, so comparing a value with itself detects NaN.
    static V notEqual(V a, V b) { return _mm_cmpneq_pd(a, b); }
    static V keep(V mask, V v) { return _mm_and_pd(mask, v); }
    static V drop(V mask, V v) { return _mm_andnot_pd(mask, v); }
    static V select(V mask, V a, V b) { return _mm_or_pd(_mm_and_pd(mask, a), _mm_andnot_pd(mask, b)); }
    static int bits(V mask) { return _mm_movemask_pd(mask); }
};

} // namespace
} // namespace norvik::eqlanes

#include "norvik/dsp/mastering_eq_kernel_loops.h"

bool norvik::eqlanes::runSse2(Bank& bank, bool settled, const float* in, float* out, std::size_t frames) {
    return Kernel<Sse2>::run(bank, settled, in, out, frames);
}

bool norvik::eqlanes::runProvenSse2(Bank& bank, unsigned usedLanes, const float* in, float* out, std::size_t frames) {
    return Kernel<Sse2>::run<true>(bank, true, in, out, frames, usedLanes);
}
