#pragma once

#include <array>

namespace ambrel {

// One limiter core's detector and meter state, read by the owner after each block.
// Peaks and the minimum gain accumulate until the next meter reset.
struct Diagnostics {
    double softEnvelope = 0.0;
    double mainEnvelope = 0.0;
    std::array<float, 2> inputPeak{};   // largest trimmed input magnitude per channel
    std::array<float, 2> outputPeak{};  // largest output magnitude per channel (after dither)
    float minimumGain = 1.0f;           // smallest applied linear gain
};

} // namespace ambrel
