#pragma once

#include <cstdint>

namespace ambrel {

// The legacy noise source: a lag-2/lag-3 subtract-with-borrow sequence combined with a
// 32-bit linear congruential sequence. Every instance starts from the same seed, so the
// dither repeats exactly after each reset.
class LegacyRandom {
public:
    // One value in [-1, 1], rounded to single precision.
    float next();

    // Back to the initial seed.
    void reset() { *this = LegacyRandom{}; }

    // Number of values drawn since construction or reset.
    std::uint64_t count() const { return count_; }

private:
    std::int32_t lag1_ = -858960850;
    std::int32_t lag2_ = 429464078;
    std::int32_t lag3_ = -429483814;
    std::int32_t borrow_ = 1;
    std::uint32_t congruential_ = 2559872556u;
    std::uint64_t count_ = 0;
};

} // namespace ambrel
