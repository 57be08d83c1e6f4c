#pragma once

#include <cstddef>

// AVX2 forms of the limiter core's element-wise passes (processor_vector.cpp): every lane
// performs the baseline loop's own operations on one element (double multiplies, widening,
// rounding to float, maxima), so each element comes out bit for bit as the baseline loop
// writes it. Called only when simd::activeLevel() is avx2 or above. Internal to ambrel.
namespace ambrel::corekernels {

// samples[j] = double(x[j]) * trim for j < length.
void widenAvx2(const float* x, double trim, double* samples, std::size_t length);

// levels[j] = max(0, |left[j]|), then for stereo (right not null) the larger of that and
// |right[j]|, each maximum taken as std::max takes it.
void levelsAvx2(const double* left, const double* right, double* levels, std::size_t length);

// The decided part of applyGains: out[j] = float((gains[j] * samples[j]) * makeup) in
// double, four samples at a time, for as long as every lane of a group passes applyGains'
// test (see there: the double result and its bounds round to the same normal float, or
// it is zero). Returns the index of the first group it did not write (a group with a lane
// that needs the extended product, or the last length % 4 samples); the caller takes it
// from there.
std::size_t applyGainsAvx2(const double* gains, const double* samples, double makeup, float* out,
                           std::size_t length);

// Stereo gain pairs of the main stage: pairs[2j + k] = float(stageGains[j] * pairs[2j + k])
// for j < frames and both k.
void scaleGainPairsAvx2(const double* stageGains, float* pairs, std::size_t frames);

// x[j] = float(makeup * x[j]) for j < length.
void makeupAvx2(float* x, double makeup, std::size_t length);

} // namespace ambrel::corekernels
