#pragma once

#include "norvik/dsp/oversampled_dynamics.h"

#include <cstddef>
#include <initializer_list>
#include <utility>
#include <vector>

namespace dsptest {

using Setting = std::pair<ambrel::Parameter, int>;

inline constexpr unsigned factors[] = {1, 2, 4};

// The default raw set with some values replaced.
ambrel::RawParameters rawWith(std::initializer_list<Setting> settings);

// Threshold and ceiling at 0 dB: a signal below full scale passes every path unchanged
// apart from the filters, so responses show the pure delays.
ambrel::RawParameters transparent(bool soft);

// Loud stereo or mono material that keeps both gain stages working at a -6 dB threshold.
std::vector<float> loudMix(std::size_t frames, unsigned channels, std::size_t startFrame = 0);

// One non-zero frame (every channel) at frame at.
std::vector<float> impulse(std::size_t frames, unsigned channels, float amplitude, std::size_t at = 0);

// Runs the signal through process() in blocks, then align() frame by frame, as the owner
// does.
std::vector<float> runAligned(norvik::OversampledDynamics& dynamics, unsigned factor,
                              const std::vector<float>& input, bool soft, std::size_t block = 512);

// Runs the signal through process() alone, in blocks.
std::vector<float> runProcess(norvik::OversampledDynamics& dynamics, unsigned factor,
                              const std::vector<float>& input, std::size_t block = 512);

// First moment of one channel's response, in frames: the group delay of a linear path.
double centre(const std::vector<float>& response, unsigned channels, unsigned channel = 0);

// Bit-for-bit equality, so that +0 and -0 or two NaNs are told apart correctly.
bool identical(const std::vector<float>& a, const std::vector<float>& b);

} // namespace dsptest
