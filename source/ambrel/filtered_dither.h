#pragma once

#include "ambrel/legacy_random.h"

#include <cstdint>
#include <vector>

namespace ambrel {

// The legacy noise-shaped dither towards 16 bits: one random value per frame, shaped
// by a deep peaking cut around 3 kHz, bounded to +-2^-16 and added to every channel of
// the frame after a gain of 65535/65536 that leaves room for it.
class FilteredDither {
public:
    // Throws std::invalid_argument with the reconstruction-rate message unless
    // 8000 <= rate <= 384000. Designs the filter and restarts the noise sequence.
    void prepare(double rate, std::uint64_t maximumFrames);

    // Adds the dither in place. Checks, in order: channels other than 1 or 2 ->
    // std::invalid_argument("channels"); no frames -> nothing; null buffer ->
    // std::invalid_argument("null audio"); more frames than prepared ->
    // std::length_error("dither block exceeds prepared capacity"). Allocates nothing.
    void process(float* interleaved, std::uint64_t frames, unsigned channels);

    const LegacyRandom& random() const { return random_; }

private:
    LegacyRandom random_;
    float b0_ = 0.0f;
    float b1_ = 0.0f;
    float b2_ = 0.0f;
    float a1_ = 0.0f;
    float a2_ = 0.0f;
    float x1_ = 0.0f;
    float x2_ = 0.0f;
    float y1_ = 0.0f;
    float y2_ = 0.0f;
    std::vector<float> noise_;  // one slot per frame
};

} // namespace ambrel
