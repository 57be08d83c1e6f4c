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

// Both at once for stereo, in one pass over the samples: widenAvx2 of each channel with its
// trim, then levelsAvx2 of the two widened channels.
void stereoStageInputsAvx2(const float* left, const float* right, const double (&trims)[2], double* wideLeft,
                           double* wideRight, double* levels, std::size_t length);

// Stereo gain pairs of the main stage: pairs[2j + k] = float(stageGains[j] * pairs[2j + k])
// for j < frames and both k.
void scaleGainPairsAvx2(const double* stageGains, float* pairs, std::size_t frames);

// The stereo block's passes outside the stages, eight frames at a time; each returns the
// frames it did (a multiple of eight), for the caller to finish with its own loop.
// Splits interleaved frames into left and right and raises peaks[k] to the largest
// float(|trims[k] * x|) of channel k (maxima of finite floats, in any order).
std::size_t splitStereoAvx2(const float* buffer, std::size_t frames, float* left, float* right, const double* trims,
                            float* peaks);
// Interleaves left and right into buffer with the ceiling clip: a sample above the ceiling
// in magnitude becomes the ceiling with its sign, and its gain in pairs (two per frame)
// becomes float(double(ceiling) * gain / double(magnitude)).
std::size_t clipStereoAvx2(const float* left, const float* right, float* buffer, float* pairs, std::size_t frames,
                           float ceiling);
// Lowers minimumGain to the smallest of the gain pairs and raises peaks[k] to the largest
// |sample| of channel k in the interleaved buffer.
std::size_t stereoMetersAvx2(const float* pairs, const float* buffer, std::size_t frames, float& minimumGain,
                             float* peaks);

// x[j] = float(makeup * x[j]) for j < length.
void makeupAvx2(float* x, double makeup, std::size_t length);

// Where the gain law is 1 and where it is its power form pow(envelope, -0.98) * slopeGain:
// envelope <= unityUpTo and envelope >= powerFrom (unityUpTo < powerFrom; in between, the
// soft knee's own law).
struct ReductionLaw {
    double unityUpTo;
    double powerFrom;
    double slopeGain;
};

// The gains of one stage from its envelopes, and the stage's outputs
// (reduction_gains_loops.h): gains[j] = 1 where the law is 1, an approximation of the power
// form where every float the core derives from the gain comes out as with the library's pow
// (the stage outputs float((g * s) * makeup) of left and, if not null, right, and the meter
// values float(g * pair) with pair pairs[2j + k] for each channel k in use, or 1 where pairs
// is null), and NaN everywhere else, for the caller to compute with the library. Where the
// gain is kept, outLeft[j] (and outRight[j] for stereo) is the stage output as applyGain
// gives it, or NaN where the double evaluation cannot tell (the core's outputs are never
// NaN: its blocks are finite); where the gain is NaN, so are the outputs. Returns how many
// samples have a NaN gain or output.
std::size_t reductionGainsAvx2(const double* envelopes, std::size_t length, const ReductionLaw& law,
                               const double* left, const double* right, double makeup, const float* pairs,
                               double* gains, float* outLeft, float* outRight);
// The same at the fma level (reduction_gains_fma.cpp): other gains may be kept, but every
// gain kept gives the same floats.
std::size_t reductionGainsFma(const double* envelopes, std::size_t length, const ReductionLaw& law,
                              const double* left, const double* right, double makeup, const float* pairs,
                              double* gains, float* outLeft, float* outRight);
// The same eight lanes wide at the avx512 level (reduction_gains_avx512.cpp), with the fma
// level's fused steps.
std::size_t reductionGainsAvx512(const double* envelopes, std::size_t length, const ReductionLaw& law,
                                 const double* left, const double* right, double makeup, const float* pairs,
                                 double* gains, float* outLeft, float* outRight);

} // namespace ambrel::corekernels
