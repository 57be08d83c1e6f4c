#pragma once

#include <cstdint>

namespace norvik {

// Content key of a cached panel layer: a 64-bit multiply-xor hash over the quantities
// the layer shows, in a fixed order. Each quantity enters at a resolution of 1e-4
// (llround(q * 10000)), so callers quantise to what is visible before adding.
class LayerHash {
public:
    static constexpr std::uint64_t seed = 0x14650fb0739d0383ull;
    static constexpr std::uint64_t prime = 0x100000001b3ull;

    // Adds one quantity. NaN enters as the most negative 64-bit integer and values
    // beyond the 64-bit range saturate, so the key never depends on how a C library
    // rounds an unrepresentable value.
    LayerHash& add(double quantity);

    std::uint64_t value() const { return hash_; }

    // The integer a quantity enters the hash as.
    static std::int64_t quantised(double quantity);

private:
    std::uint64_t hash_ = seed;
};

} // namespace norvik
