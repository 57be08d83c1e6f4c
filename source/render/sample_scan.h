#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace norvikrender {

// Whole-buffer scans the meters run on every sample, written for the SSE2 baseline: the
// compiler does not vectorise them by itself (std::max and std::isfinite keep orderings
// and branches that the vector instructions do not have).

// The largest |x[i]|; x must hold finite numbers only.
inline double magnitudePeak(const double* x, std::size_t n) {
    std::size_t i = 0;
    double peak = 0;
#if defined(__SSE2__)
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF));
    __m128d a = _mm_setzero_pd(), b = _mm_setzero_pd();
    for (; i + 4 <= n; i += 4) {
        a = _mm_max_pd(a, _mm_and_pd(_mm_loadu_pd(x + i), magnitude));
        b = _mm_max_pd(b, _mm_and_pd(_mm_loadu_pd(x + i + 2), magnitude));
    }
    a = _mm_max_pd(a, b);
    peak = std::max(_mm_cvtsd_f64(a), _mm_cvtsd_f64(_mm_unpackhi_pd(a, a)));
#endif
    for (; i < n; ++i)
        peak = std::max(peak, std::abs(x[i]));
    return peak;
}

// Whether every x[i] is a finite number (x * 0 is 0 for those, NaN for the others).
inline bool allFinite(const double* x, std::size_t n) {
    std::size_t i = 0;
    bool finite = true;
#if defined(__SSE2__)
    const __m128d zero = _mm_setzero_pd();
    __m128d a = zero, b = zero;
    for (; i + 4 <= n; i += 4) {
        a = _mm_add_pd(a, _mm_mul_pd(_mm_loadu_pd(x + i), zero));
        b = _mm_add_pd(b, _mm_mul_pd(_mm_loadu_pd(x + i + 2), zero));
    }
    finite = _mm_movemask_pd(_mm_cmpunord_pd(a, b)) == 0;
#endif
    for (; i < n; ++i)
        finite = finite && std::isfinite(x[i]);
    return finite;
}

// Narrows x[i] to float into out; whether every x[i] is finite and a float's value (so that
// widening out gives x back, bit for bit). out is complete only when the answer is yes.
inline bool narrowExactly(const double* x, std::size_t n, float* out) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128d zero = _mm_setzero_pd();
    __m128d exact = _mm_cmpeq_pd(zero, zero);
    for (; i + 2 <= n; i += 2) {
        const __m128d v = _mm_loadu_pd(x + i);
        const __m128 narrow = _mm_cvtpd_ps(v);
        // Equal when widening gives v back; v - v is 0 for finite numbers only.
        exact = _mm_and_pd(exact, _mm_and_pd(_mm_cmpeq_pd(_mm_cvtps_pd(narrow), v), _mm_cmpeq_pd(_mm_sub_pd(v, v), zero)));
        _mm_storel_pi(reinterpret_cast<__m64*>(out + i), narrow);
    }
    if (_mm_movemask_pd(exact) != 3)
        return false;
#endif
    for (; i < n; ++i) {
        out[i] = static_cast<float>(x[i]);
        if (!(static_cast<double>(out[i]) == x[i] && x[i] - x[i] == 0))
            return false;
    }
    return true;
}

// Folds the smallest and largest sample of each channel of x (one or two channels,
// interleaved) into low[c] and high[c]; non-finite samples count as 0.
inline void foldChannelRange(const double* x, std::size_t frames, int channels, double* low, double* high) {
    const std::size_t n = frames * static_cast<std::size_t>(channels);
    std::size_t i = 0;
    double lo[2] = {low[0], low[channels - 1]}, hi[2] = {high[0], high[channels - 1]};
#if defined(__SSE2__)
    // Pairs of samples: left and right of a stereo frame, two frames of a mono signal.
    const __m128d zero = _mm_setzero_pd();
    __m128d a = _mm_loadu_pd(lo), b = _mm_loadu_pd(hi);
    for (; i + 2 <= n; i += 2) {
        const __m128d v = _mm_loadu_pd(x + i);
        const __m128d finite = _mm_and_pd(v, _mm_cmpeq_pd(_mm_sub_pd(v, v), zero));
        a = _mm_min_pd(a, finite);
        b = _mm_max_pd(b, finite);
    }
    _mm_storeu_pd(lo, a);
    _mm_storeu_pd(hi, b);
#endif
    for (; i < n; ++i) {
        const double v = x[i] - x[i] == 0 ? x[i] : 0.0;
        const std::size_t lane = i % 2;
        lo[lane] = std::min(lo[lane], v);
        hi[lane] = std::max(hi[lane], v);
    }
    if (channels == 2) {
        low[0] = lo[0], low[1] = lo[1], high[0] = hi[0], high[1] = hi[1];
    } else {
        low[0] = std::min(lo[0], lo[1]);
        high[0] = std::max(hi[0], hi[1]);
    }
}

} // namespace norvikrender
