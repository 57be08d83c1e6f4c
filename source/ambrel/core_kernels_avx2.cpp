// Compiled for AVX2 (every *_avx2.cpp is, see cmake/ProjectOptions.cmake); called only
// when simd::activeLevel() says the CPU runs it. No standard-library templates and no
// inline functions shared with other files, so that nothing compiled here can stand in
// for a baseline copy.
#include <immintrin.h>

#include "ambrel/core_kernels.h"

namespace ambrel::corekernels {

void widenAvx2(const float* x, double trim, double* samples, std::size_t length) {
    const __m256d t = _mm256_set1_pd(trim);
    std::size_t j = 0;
    for (; j + 4 <= length; j += 4) {
        _mm256_storeu_pd(samples + j, _mm256_mul_pd(_mm256_cvtps_pd(_mm_loadu_ps(x + j)), t));
    }
    for (; j < length; ++j) {
        samples[j] = static_cast<double>(x[j]) * trim;
    }
}

void levelsAvx2(const double* left, const double* right, double* levels, std::size_t length) {
    const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffffll));
    const __m256d zero = _mm256_setzero_pd();
    // std::max(a, b) is (a < b) ? b : a; maxpd(b, a) gives b where b > a and a elsewhere,
    // the same element for every pair of doubles, NaN included.
    std::size_t j = 0;
    for (; j + 4 <= length; j += 4) {
        __m256d level = _mm256_max_pd(_mm256_and_pd(_mm256_loadu_pd(left + j), magnitude), zero);
        if (right != nullptr) {
            level = _mm256_max_pd(_mm256_and_pd(_mm256_loadu_pd(right + j), magnitude), level);
        }
        _mm256_storeu_pd(levels + j, level);
    }
    for (; j < length; ++j) {
        const double a = __builtin_fabs(left[j]);
        double level = 0.0 < a ? a : 0.0;
        if (right != nullptr) {
            const double b = __builtin_fabs(right[j]);
            level = level < b ? b : level;
        }
        levels[j] = level;
    }
}

void stereoStageInputsAvx2(const float* left, const float* right, const double (&trims)[2], double* wideLeft,
                           double* wideRight, double* levels, std::size_t length) {
    const __m256d trimLeft = _mm256_set1_pd(trims[0]);
    const __m256d trimRight = _mm256_set1_pd(trims[1]);
    const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffffll));
    const __m256d zero = _mm256_setzero_pd();
    std::size_t j = 0;
    for (; j + 4 <= length; j += 4) {
        const __m256d l = _mm256_mul_pd(_mm256_cvtps_pd(_mm_loadu_ps(left + j)), trimLeft);
        const __m256d r = _mm256_mul_pd(_mm256_cvtps_pd(_mm_loadu_ps(right + j)), trimRight);
        _mm256_storeu_pd(wideLeft + j, l);
        _mm256_storeu_pd(wideRight + j, r);
        // As levelsAvx2: maxpd(b, a) is std::max(a, b) element for element.
        const __m256d level = _mm256_max_pd(_mm256_and_pd(l, magnitude), zero);
        _mm256_storeu_pd(levels + j, _mm256_max_pd(_mm256_and_pd(r, magnitude), level));
    }
    widenAvx2(left + j, trims[0], wideLeft + j, length - j);
    widenAvx2(right + j, trims[1], wideRight + j, length - j);
    levelsAvx2(wideLeft + j, wideRight + j, levels + j, length - j);
}

void scaleGainPairsAvx2(const double* stageGains, float* pairs, std::size_t frames) {
    std::size_t j = 0;
    for (; j + 2 <= frames; j += 2) {
        // stageGains j, j, j + 1, j + 1 against the two pairs of frames j and j + 1.
        const __m256d g = _mm256_permute4x64_pd(_mm256_castpd128_pd256(_mm_loadu_pd(stageGains + j)),
                                                _MM_SHUFFLE(1, 1, 0, 0));
        _mm_storeu_ps(pairs + 2 * j, _mm256_cvtpd_ps(_mm256_mul_pd(g, _mm256_cvtps_pd(_mm_loadu_ps(pairs + 2 * j)))));
    }
    for (; j < frames; ++j) {
        pairs[2 * j] = static_cast<float>(stageGains[j] * static_cast<double>(pairs[2 * j]));
        pairs[2 * j + 1] = static_cast<float>(stageGains[j] * static_cast<double>(pairs[2 * j + 1]));
    }
}

void makeupAvx2(float* x, double makeup, std::size_t length) {
    const __m256d m = _mm256_set1_pd(makeup);
    std::size_t j = 0;
    for (; j + 4 <= length; j += 4) {
        _mm_storeu_ps(x + j, _mm256_cvtpd_ps(_mm256_mul_pd(m, _mm256_cvtps_pd(_mm_loadu_ps(x + j)))));
    }
    for (; j < length; ++j) {
        x[j] = static_cast<float>(makeup * static_cast<double>(x[j]));
    }
}

namespace {

// The largest of lanes 0, 2, 4, 6 (even) or 1, 3, 5, 7 (odd) of v.
float largestOfParity(__m256 v, int parity) {
    alignas(32) float lanes[8];
    _mm256_store_ps(lanes, v);
    float largest = lanes[parity];
    for (int lane = parity + 2; lane < 8; lane += 2) {
        largest = largest < lanes[lane] ? lanes[lane] : largest;
    }
    return largest;
}

float largestLane(__m256 v) {
    const float even = largestOfParity(v, 0);
    const float odd = largestOfParity(v, 1);
    return even < odd ? odd : even;
}

// float(|trim * x|) of eight floats, each product in double as the baseline loop takes it.
__m256 trimmedMagnitudes(__m256 x, __m256d trim) {
    const __m128 low = _mm256_cvtpd_ps(_mm256_mul_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(x)), trim));
    const __m128 high = _mm256_cvtpd_ps(_mm256_mul_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(x, 1)), trim));
    return _mm256_andnot_ps(_mm256_set1_ps(-0.0f), _mm256_set_m128(high, low));
}

} // namespace

std::size_t splitStereoAvx2(const float* buffer, std::size_t frames, float* left, float* right, const double* trims,
                            float* peaks) {
    const __m256 sign = _mm256_set1_ps(-0.0f);
    // A trim of 1 leaves every float as it is: then the magnitudes are the samples'.
    const bool unit = trims[0] == 1.0 && trims[1] == 1.0;
    const __m256d leftTrim = _mm256_set1_pd(trims[0]);
    const __m256d rightTrim = _mm256_set1_pd(trims[1]);
    __m256 largestLeft = _mm256_setzero_ps();
    __m256 largestRight = _mm256_setzero_ps();
    std::size_t i = 0;
    for (; i + 8 <= frames; i += 8) {
        const __m256 a = _mm256_loadu_ps(buffer + 2 * i);
        const __m256 b = _mm256_loadu_ps(buffer + 2 * i + 8);
        // Lanes 0, 1, 4, 5, 2, 3, 6, 7 of each channel; the 64-bit permute puts them in order.
        const __m256 l = _mm256_castpd_ps(
            _mm256_permute4x64_pd(_mm256_castps_pd(_mm256_shuffle_ps(a, b, 0x88)), _MM_SHUFFLE(3, 1, 2, 0)));
        const __m256 r = _mm256_castpd_ps(
            _mm256_permute4x64_pd(_mm256_castps_pd(_mm256_shuffle_ps(a, b, 0xDD)), _MM_SHUFFLE(3, 1, 2, 0)));
        _mm256_storeu_ps(left + i, l);
        _mm256_storeu_ps(right + i, r);
        if (unit) {
            largestLeft = _mm256_max_ps(largestLeft, _mm256_andnot_ps(sign, l));
            largestRight = _mm256_max_ps(largestRight, _mm256_andnot_ps(sign, r));
        } else {
            largestLeft = _mm256_max_ps(largestLeft, trimmedMagnitudes(l, leftTrim));
            largestRight = _mm256_max_ps(largestRight, trimmedMagnitudes(r, rightTrim));
        }
    }
    const float l = largestLane(largestLeft);
    const float r = largestLane(largestRight);
    peaks[0] = peaks[0] < l ? l : peaks[0];
    peaks[1] = peaks[1] < r ? r : peaks[1];
    return i;
}

std::size_t clipStereoAvx2(const float* left, const float* right, float* buffer, float* pairs, std::size_t frames,
                           float ceiling) {
    const __m256 limit = _mm256_set1_ps(ceiling);
    const __m256 sign = _mm256_set1_ps(-0.0f);
    const __m256d wideLimit = _mm256_set1_pd(static_cast<double>(ceiling));
    // Four interleaved frames: the comparison, copysign and double arithmetic of the baseline
    // loop in every lane.
    const auto clip = [&](__m256 x, float* out, float* g) {
        const __m256 magnitude = _mm256_andnot_ps(sign, x);
        const __m256 over = _mm256_cmp_ps(magnitude, limit, _CMP_GT_OQ);
        if (_mm256_movemask_ps(over) != 0) {
            const __m256 gain = _mm256_loadu_ps(g);
            const __m128 low = _mm256_cvtpd_ps(_mm256_div_pd(
                _mm256_mul_pd(wideLimit, _mm256_cvtps_pd(_mm256_castps256_ps128(gain))),
                _mm256_cvtps_pd(_mm256_castps256_ps128(magnitude))));
            const __m128 high = _mm256_cvtpd_ps(
                _mm256_div_pd(_mm256_mul_pd(wideLimit, _mm256_cvtps_pd(_mm256_extractf128_ps(gain, 1))),
                              _mm256_cvtps_pd(_mm256_extractf128_ps(magnitude, 1))));
            _mm256_storeu_ps(g, _mm256_blendv_ps(gain, _mm256_set_m128(high, low), over));
            x = _mm256_blendv_ps(x, _mm256_or_ps(_mm256_and_ps(x, sign), limit), over);
        }
        _mm256_storeu_ps(out, x);
    };
    std::size_t i = 0;
    for (; i + 8 <= frames; i += 8) {
        const __m256 l = _mm256_loadu_ps(left + i);
        const __m256 r = _mm256_loadu_ps(right + i);
        const __m256 low = _mm256_unpacklo_ps(l, r);   // frames 0, 1 and 4, 5
        const __m256 high = _mm256_unpackhi_ps(l, r);  // frames 2, 3 and 6, 7
        clip(_mm256_permute2f128_ps(low, high, 0x20), buffer + 2 * i, pairs + 2 * i);
        clip(_mm256_permute2f128_ps(low, high, 0x31), buffer + 2 * i + 8, pairs + 2 * i + 8);
    }
    return i;
}

std::size_t stereoMetersAvx2(const float* pairs, const float* buffer, std::size_t frames, float& minimumGain,
                             float* peaks) {
    const __m256 sign = _mm256_set1_ps(-0.0f);
    __m256 smallest = _mm256_set1_ps(minimumGain);
    __m256 largest = _mm256_setzero_ps();
    std::size_t i = 0;
    for (; i + 8 <= frames; i += 8) {
        for (std::size_t half = 0; half < 16; half += 8) {
            smallest = _mm256_min_ps(smallest, _mm256_loadu_ps(pairs + 2 * i + half));
            largest = _mm256_max_ps(largest, _mm256_andnot_ps(sign, _mm256_loadu_ps(buffer + 2 * i + half)));
        }
    }
    alignas(32) float lanes[8];
    _mm256_store_ps(lanes, smallest);
    for (float lane : lanes) {
        minimumGain = lane < minimumGain ? lane : minimumGain;
    }
    const float l = largestOfParity(largest, 0);
    const float r = largestOfParity(largest, 1);
    peaks[0] = peaks[0] < l ? l : peaks[0];
    peaks[1] = peaks[1] < r ? r : peaks[1];
    return i;
}

} // namespace ambrel::corekernels
