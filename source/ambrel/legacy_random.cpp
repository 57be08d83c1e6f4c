#include "ambrel/legacy_random.h"

namespace ambrel {

float LegacyRandom::next() {
    // All 32-bit arithmetic wraps; it is done unsigned and read back as signed.
    std::uint32_t x = static_cast<std::uint32_t>(lag2_) -
                      (static_cast<std::uint32_t>(borrow_) + static_cast<std::uint32_t>(lag3_));
    if (static_cast<std::int32_t>(x) <= 0) {
        borrow_ = 1;
        x -= 18u;
    } else {
        borrow_ = 0;
    }
    lag3_ = lag2_;
    lag2_ = lag1_;
    lag1_ = static_cast<std::int32_t>(x);
    congruential_ = congruential_ * 69069u + 1013904243u;
    ++count_;
    const auto combined = static_cast<std::int32_t>(x + congruential_);
    return static_cast<float>(static_cast<double>(combined) * 0x1p-31);
}

} // namespace ambrel
