// Compiled for AVX2 (every *_avx2.cpp is, see cmake/ProjectOptions.cmake); called only
// when simd::activeLevel() says the CPU runs it. No inline functions shared with other
// files, so that nothing compiled here can stand in for a baseline copy.
#include <immintrin.h>

#include "ambvst/segment_kernels.h"

namespace ambvst::segmentkernels {
namespace {

// x where finite, +0 elsewhere (a magnitude below infinity is finite; NaN compares false).
__m128 finiteOrZero(__m128 x) {
    const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), x);
    return _mm_and_ps(_mm_cmplt_ps(magnitude, _mm_set1_ps(__builtin_inff())), x);
}

float finiteOrZero(float x) { return __builtin_isfinite(x) ? x : 0.0f; }

// clipToCeiling of ceiling_clip.h, written out here (std::clamp's order of comparisons).
float clipped(float x, float ceiling) { return x < -ceiling ? -ceiling : ceiling < x ? ceiling : x; }

} // namespace

void readStereoAvx2(const float* left, const float* right, float* interleaved, std::size_t frames) {
    std::size_t k = 0;
    for (; k + 4 <= frames; k += 4) {
        const __m128 l = finiteOrZero(_mm_loadu_ps(left + k));
        const __m128 r = finiteOrZero(_mm_loadu_ps(right + k));
        _mm_storeu_ps(interleaved + 2 * k, _mm_unpacklo_ps(l, r));
        _mm_storeu_ps(interleaved + 2 * k + 4, _mm_unpackhi_ps(l, r));
    }
    for (; k < frames; ++k) {
        interleaved[2 * k] = finiteOrZero(left[k]);
        interleaved[2 * k + 1] = finiteOrZero(right[k]);
    }
}

void fourLanesAvx2(const float* stereo, float* lanes, std::size_t frames, double scale) {
    const __m256d factor = _mm256_set1_pd(scale);
    std::size_t k = 0;
    for (; k + 4 <= frames; k += 4) {
        const __m128 a = _mm_loadu_ps(stereo + 2 * k);      // l0 r0 l1 r1
        const __m128 b = _mm_loadu_ps(stereo + 2 * k + 4);  // l2 r2 l3 r3
        const __m256d l = _mm256_cvtps_pd(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
        const __m256d r = _mm256_cvtps_pd(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
        const __m128 m = _mm256_cvtpd_ps(_mm256_mul_pd(_mm256_add_pd(l, r), factor));
        const __m128 s = _mm256_cvtpd_ps(_mm256_mul_pd(_mm256_sub_pd(l, r), factor));
        const __m128 ms01 = _mm_unpacklo_ps(m, s);  // m0 s0 m1 s1
        const __m128 ms23 = _mm_unpackhi_ps(m, s);
        float* out = lanes + 4 * k;
        _mm_storeu_ps(out, _mm_movelh_ps(a, ms01));
        _mm_storeu_ps(out + 4, _mm_movehl_ps(ms01, a));
        _mm_storeu_ps(out + 8, _mm_movelh_ps(b, ms23));
        _mm_storeu_ps(out + 12, _mm_movehl_ps(ms23, b));
    }
    for (; k < frames; ++k) {
        const float l = stereo[2 * k];
        const float r = stereo[2 * k + 1];
        const double left = l;
        const double right = r;
        lanes[4 * k] = l;
        lanes[4 * k + 1] = r;
        lanes[4 * k + 2] = static_cast<float>((left + right) * scale);
        lanes[4 * k + 3] = static_cast<float>((left - right) * scale);
    }
}

void blendAvx2(const float* lanes, float* stereo, std::size_t frames, double scale, double g, double rest) {
    const __m256d factor = _mm256_set1_pd(scale);
    const __m256d gain = _mm256_set1_pd(g);
    const __m256d dry = _mm256_set1_pd(rest);
    std::size_t k = 0;
    for (; k + 2 <= frames; k += 2) {
        const __m128 f0 = _mm_loadu_ps(lanes + 4 * k);      // l0 r0 m0 s0
        const __m128 f1 = _mm_loadu_ps(lanes + 4 * k + 4);  // l1 r1 m1 s1
        const __m128 lr = _mm_movelh_ps(f0, f1);            // l0 r0 l1 r1
        const __m128 ms = _mm_movehl_ps(f1, f0);            // m0 s0 m1 s1
        const __m256d m = _mm256_cvtps_pd(_mm_shuffle_ps(ms, ms, _MM_SHUFFLE(2, 2, 0, 0)));
        const __m256d s = _mm256_cvtps_pd(_mm_shuffle_ps(ms, ms, _MM_SHUFFLE(3, 3, 1, 1)));
        // m + s in the left lanes, m - s in the right ones.
        const __m256d sum = _mm256_blend_pd(_mm256_add_pd(m, s), _mm256_sub_pd(m, s), 0xA);
        const __m256d y = _mm256_add_pd(_mm256_mul_pd(_mm256_mul_pd(sum, factor), gain),
                                        _mm256_mul_pd(_mm256_cvtps_pd(lr), dry));
        _mm_storeu_ps(stereo + 2 * k, _mm256_cvtpd_ps(y));
    }
    for (; k < frames; ++k) {
        const double m = lanes[4 * k + 2];
        const double s = lanes[4 * k + 3];
        stereo[2 * k] = static_cast<float>((m + s) * scale * g + lanes[4 * k] * rest);
        stereo[2 * k + 1] = static_cast<float>((m - s) * scale * g + lanes[4 * k + 1] * rest);
    }
}

void writeStereoAvx2(const float* interleaved, float* left, float* right, std::size_t frames) {
    std::size_t k = 0;
    for (; k + 4 <= frames; k += 4) {
        const __m128 a = _mm_loadu_ps(interleaved + 2 * k);
        const __m128 b = _mm_loadu_ps(interleaved + 2 * k + 4);
        _mm_storeu_ps(left + k, _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
        _mm_storeu_ps(right + k, _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
    }
    for (; k < frames; ++k) {
        left[k] = interleaved[2 * k];
        right[k] = interleaved[2 * k + 1];
    }
}

void writeStereoClippedAvx2(const float* interleaved, float* left, float* right, std::size_t frames, float ceiling) {
    // max(x, -c) then min(., c) is clipped() lane by lane: for every value that is not NaN
    // (the chain's output never is) both give the same float, an x equal to a bound included.
    const __m128 high = _mm_set1_ps(ceiling);
    const __m128 low = _mm_set1_ps(-ceiling);
    std::size_t k = 0;
    for (; k + 4 <= frames; k += 4) {
        const __m128 a = _mm_min_ps(_mm_max_ps(_mm_loadu_ps(interleaved + 2 * k), low), high);
        const __m128 b = _mm_min_ps(_mm_max_ps(_mm_loadu_ps(interleaved + 2 * k + 4), low), high);
        _mm_storeu_ps(left + k, _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
        _mm_storeu_ps(right + k, _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
    }
    for (; k < frames; ++k) {
        left[k] = clipped(interleaved[2 * k], ceiling);
        right[k] = clipped(interleaved[2 * k + 1], ceiling);
    }
}

} // namespace ambvst::segmentkernels
