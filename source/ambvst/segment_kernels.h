#pragma once

#include <cstddef>

// AVX2 (and two AVX-512) forms of the segment's element-wise passes over stereo frames (processor_segment.cpp):
// each element with the operations of the loop it stands for, so the same floats come out.
// Called only when simd::activeLevel() is avx2 or above. Internal to ambvst.
namespace ambvst::segmentkernels {

// interleaved[2k], interleaved[2k + 1] = left[k], right[k], each 0 where not finite.
void readStereoAvx2(const float* left, const float* right, float* interleaved, std::size_t frames);

// Frames of four lanes from interleaved stereo: left, right, float((left + right) * scale),
// float((left - right) * scale), the sums in double.
void fourLanesAvx2(const float* stereo, float* lanes, std::size_t frames, double scale);

// The blend at a held gain g: stereo[2k] = float((m + s) * scale * g + l * rest) and
// stereo[2k + 1] = float((m - s) * scale * g + r * rest) from the lanes l, r, m, s of frame k,
// in double, evaluated from left to right.
void blendAvx2(const float* lanes, float* stereo, std::size_t frames, double scale, double g, double rest);

// fourLanesAvx2 and blendAvx2 eight frames at a time; only when simd::activeLevel() is
// avx512.
void fourLanesAvx512(const float* stereo, float* lanes, std::size_t frames, double scale);
void blendAvx512(const float* lanes, float* stereo, std::size_t frames, double scale, double g, double rest);

// left[k], right[k] = interleaved[2k], interleaved[2k + 1]; the second form clips each at
// +-ceiling as clipToCeiling (ceiling_clip.h) clips it.
void writeStereoAvx2(const float* interleaved, float* left, float* right, std::size_t frames);
void writeStereoClippedAvx2(const float* interleaved, float* left, float* right, std::size_t frames, float ceiling);

} // namespace ambvst::segmentkernels
