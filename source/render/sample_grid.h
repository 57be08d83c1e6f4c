#pragma once

#include "render/audio_file.h"

#include <cstdint>

namespace norvikrender {

// Bits of an integer sample format; 0 for the float formats.
int pcmBits(SampleFormat sample);

// The integer step nearest to x on a full scale of 2^(bits-1) (ties to even), clipped to
// the format's range; NaN gives 0. Both audio backends quantise through this, so a file
// read and written unchanged keeps every sample on every platform.
std::int64_t quantiseSample(double x, int bits);

} // namespace norvikrender
