#pragma once

#include <cstddef>
#include <vector>

namespace bench {

inline constexpr double mixRate = 44100.0;
inline constexpr std::size_t mixFrames = 44100;  // one second, cycled block by block

// A dense stereo mix peaking near 0 dBFS: three partials per channel with slow beating,
// loud enough that a -6 dB threshold keeps both gain stages and the clip busy.
std::vector<float> loudMix();

} // namespace bench
