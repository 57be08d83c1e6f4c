#pragma once

#include <cstddef>
#include <cstdint>

namespace norvik {

// Triangular dither noise of one least significant bit at 16 to 24 bits, with an
// independent xorshift generator per channel. Two integer steps and one scaling per
// value; nothing allocates.
class Tpdf {
public:
    // The low half seeds channel 0, the high half channel 1.
    static constexpr std::uint64_t seedWord = 0x13579bdf6d2b79f5ull;

    Tpdf() { reset(); }

    // Restarts both generators at the fixed seed, so every start gives the same noise.
    void reset();

    // One generator step of channel (channel & 1), in [0, 1).
    double uniform(unsigned channel);

    // One dither value for channel (channel & 1), strictly inside (-1, 1) LSB of a
    // word of `bits` bits (below 16 counts as 16, above 24 as 24). Advances that
    // channel's generator twice.
    double noise(unsigned channel, unsigned bits);

    // For `frames` interleaved frames of `channels` (1 or 2), each sample x becomes
    // float(x + noise(c, bits)) for its channel c, frame after frame: the same values and
    // generator steps as calling noise() sample by sample.
    void addNoise(float* interleaved, unsigned channels, std::size_t frames, unsigned bits);

private:
    std::uint32_t state[2];
};

} // namespace norvik
