#pragma once

#include "simd/dispatch.h"

#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace norvikrender {

// Between the file's interleaved doubles and the plug-in's planar buffers. Every sample
// converts exactly as static_cast does (double to float rounds to nearest, float to double
// is exact, double to double copies), so the written samples never depend on which of these
// loops ran: the reference level is the plain loop; stereo, the common case, goes through
// SSE2 two or four frames at a time and, where simd::activeLevel() allows, 32-bit samples
// through AVX2 four frames at a time.

// The AVX2 forms for stereo 32-bit samples (sample_layout_avx2.cpp): each converts the
// first frames - frames % 4 frames and returns how many it did.
std::size_t toPlanarStereoAvx2(const double* interleaved, std::size_t frames, float* left, float* right);
std::size_t fromPlanarStereoAvx2(const float* left, const float* right, std::size_t frames, double* interleaved);

template <typename Sample>
void toPlanar(const double* interleaved, int channels, std::size_t frames, Sample* const* planes) {
    std::size_t i = 0;
    const simd::Level level = simd::activeLevel();
#if defined(__SSE2__)
    if (channels == 2 && level != simd::Level::reference) {
        Sample* left = planes[0];
        Sample* right = planes[1];
        if constexpr (sizeof(Sample) == sizeof(float)) {
            if (level >= simd::Level::avx2)
                i = toPlanarStereoAvx2(interleaved, frames, left, right);
            for (; i + 2 <= frames; i += 2) {
                const __m128 first = _mm_cvtpd_ps(_mm_loadu_pd(interleaved + 2 * i));      // L0 R0 0 0
                const __m128 second = _mm_cvtpd_ps(_mm_loadu_pd(interleaved + 2 * i + 2)); // L1 R1 0 0
                const __m128 both = _mm_shuffle_ps(first, second, _MM_SHUFFLE(1, 0, 1, 0)); // L0 R0 L1 R1
                const __m128 split = _mm_shuffle_ps(both, both, _MM_SHUFFLE(3, 1, 2, 0));   // L0 L1 R0 R1
                _mm_storel_pi(reinterpret_cast<__m64*>(left + i), split);
                _mm_storeh_pi(reinterpret_cast<__m64*>(right + i), split);
            }
        } else {
            for (; i + 2 <= frames; i += 2) {
                const __m128d first = _mm_loadu_pd(interleaved + 2 * i);      // L0 R0
                const __m128d second = _mm_loadu_pd(interleaved + 2 * i + 2); // L1 R1
                _mm_storeu_pd(left + i, _mm_unpacklo_pd(first, second));
                _mm_storeu_pd(right + i, _mm_unpackhi_pd(first, second));
            }
        }
    }
#endif
    const auto stride = static_cast<std::size_t>(channels);
    for (std::size_t c = 0; c < stride; ++c) {
        Sample* plane = planes[c];
        for (std::size_t n = i; n < frames; ++n)
            plane[n] = static_cast<Sample>(interleaved[n * stride + c]);
    }
}

template <typename Sample>
void fromPlanar(const Sample* const* planes, int channels, std::size_t frames, double* interleaved) {
    std::size_t i = 0;
    const simd::Level level = simd::activeLevel();
#if defined(__SSE2__)
    if (channels == 2 && level != simd::Level::reference) {
        const Sample* left = planes[0];
        const Sample* right = planes[1];
        if constexpr (sizeof(Sample) == sizeof(float)) {
            if (level >= simd::Level::avx2)
                i = fromPlanarStereoAvx2(left, right, frames, interleaved);
            for (; i + 4 <= frames; i += 4) {
                const __m128 l = _mm_loadu_ps(left + i);
                const __m128 r = _mm_loadu_ps(right + i);
                const __m128 low = _mm_unpacklo_ps(l, r);  // L0 R0 L1 R1
                const __m128 high = _mm_unpackhi_ps(l, r); // L2 R2 L3 R3
                _mm_storeu_pd(interleaved + 2 * i, _mm_cvtps_pd(low));
                _mm_storeu_pd(interleaved + 2 * i + 2, _mm_cvtps_pd(_mm_movehl_ps(low, low)));
                _mm_storeu_pd(interleaved + 2 * i + 4, _mm_cvtps_pd(high));
                _mm_storeu_pd(interleaved + 2 * i + 6, _mm_cvtps_pd(_mm_movehl_ps(high, high)));
            }
        } else {
            for (; i + 2 <= frames; i += 2) {
                const __m128d l = _mm_loadu_pd(left + i);
                const __m128d r = _mm_loadu_pd(right + i);
                _mm_storeu_pd(interleaved + 2 * i, _mm_unpacklo_pd(l, r));
                _mm_storeu_pd(interleaved + 2 * i + 2, _mm_unpackhi_pd(l, r));
            }
        }
    }
#endif
    const auto stride = static_cast<std::size_t>(channels);
    for (std::size_t c = 0; c < stride; ++c) {
        const Sample* plane = planes[c];
        for (std::size_t n = i; n < frames; ++n)
            interleaved[n * stride + c] = static_cast<double>(plane[n]);
    }
}

} // namespace norvikrender
