#pragma once

#include <cstddef>

// The true-peak meter's interpolation: the largest magnitude of the three interpolating
// phases over a run of samples, in the forms simd::activeLevel() chooses between. Every
// form computes each output exactly as the scalar form does (the same multiplies and adds
// in the same order, never fused), so the reading never depends on the level.
namespace norvikrender::truepeak {

constexpr std::size_t interpolatingPhases = 3;
constexpr std::size_t tapsPerPhase = 16;

// taps holds interpolatingPhases rows of tapsPerPhase taps. Output n of phase p is
//     y = taps[p][0] * x[n] + taps[p][1] * x[n - 1] + ... + taps[p][15] * x[n - 15]
// summed from the left; the result is the largest |y| over every phase and n in
// [0, frames) (0 for no frames). x[-15] to x[-1] must be readable; x holds finite numbers.
double peakReference(const double* taps, const double* x, std::size_t frames);
double peakSse2(const double* taps, const double* x, std::size_t frames);
double peakAvx2(const double* taps, const double* x, std::size_t frames); // only where the CPU runs AVX2

using PeakForm = double (*)(const double* taps, const double* x, std::size_t frames);
// The form of the active level; ask once per block.
PeakForm activeForm();

} // namespace norvikrender::truepeak
