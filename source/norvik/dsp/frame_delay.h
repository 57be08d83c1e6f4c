#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace norvik {

// A delay of `length` frames of `channels` interleaved samples kept in a circular line:
// every frame of the block is swapped with the line's slot at `position`, which then
// advances (wrapping at length). After the call the block holds the frames that entered
// the line `length` frames earlier, and the line the newest ones. The same as swapping
// frame by frame; contiguous runs of slots are swapped in one go. length > 0.
inline void delayFrames(float* line, std::uint32_t length, std::uint32_t& position, unsigned channels,
                        float* frames, std::size_t count) {
    std::size_t k = 0;
    while (k < count) {
        const std::size_t run = std::min<std::size_t>(count - k, length - position);
        std::swap_ranges(frames + k * channels, frames + (k + run) * channels, line + std::size_t{position} * channels);
        k += run;
        position += static_cast<std::uint32_t>(run);
        if (position == length) {
            position = 0;
        }
    }
}

} // namespace norvik
