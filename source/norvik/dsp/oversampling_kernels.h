#pragma once

#include <cstddef>

// The vector forms of the oversampled dynamics' 31-tap interpolation and decimation
// filters (see oversampled_dynamics_vector.cpp for how they stand for the direct form).
// Internal to norvik/dsp.
namespace norvik::oversamplingkernels {

// The interpolator, polyphase: for every input frame i, its factor * channels outputs (the
// frame's output samples, lane j * channels + k for phase j and channel k) are
//   float(sum over m < terms of float(laneTaps[m][lane] * x_k[i - m])),
// summed in double in the order of m from +0, then 0 where not finite and clamped to
// +-clampLimit. laneTaps holds terms rows of lanePadding floats (lanes beyond the frame's
// outputs are computed and dropped).
struct Interpolation {
    const float* input;  // interleaved frames; the terms - 1 frames before input are valid
    std::size_t frames;
    const float* laneTaps;  // [terms][lanePadding], 16-byte aligned
    unsigned terms;
    unsigned channels;  // 1 or 2
    unsigned lanes;     // factor * channels: 2, 4 or 8
    float clampLimit;
    float* output;  // frames * lanes floats
};
inline constexpr unsigned lanePadding = 8;

void interpolateSse2(const Interpolation& task);
void interpolateAvx2(const Interpolation& task);

// The decimator of one channel, for outputs i < frames (a multiple of outputsPerPass):
//   out[i] = float(sum over l < 31 of float(taps[l] * sources[l][i])),
// summed in double in the order of l from +0, then 0 where not finite.
struct Decimation {
    const float* const* sources;  // per tap, the samples it multiplies, from output 0 on
    const float* taps;
    std::size_t frames;
    float* output;
};
inline constexpr std::size_t outputsPerPass = 16;

void decimateSse2(const Decimation& task);
void decimateAvx2(const Decimation& task);

} // namespace norvik::oversamplingkernels
