#include "norvik/editor/layer_hash.h"
#include "titanium_canvas.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace {

using norvik::LayerHash;
using titaniumtest::keyOf;

std::uint64_t hashed(const std::vector<double>& quantities) {
    LayerHash h;
    for (const double q : quantities) h.add(q);
    return h.value();
}

TEST(LayerHash, KnownValues) {
    // Values worked out by hand with 64-bit modular arithmetic.
    EXPECT_EQ(hashed({}), 0x14650fb0739d0383ull);
    EXPECT_EQ(hashed({1.0}), 0x44de3bd4740525c9ull);
    EXPECT_EQ(hashed({-1.0, 0.5}), 0xf56268fedb733353ull);
    EXPECT_EQ(hashed({1, 1, 48, 48, 445, 445}), 0x55b62007506bc42bull);
}

TEST(LayerHash, MatchesTheFormulaForMixedQuantities) {
    const std::vector<double> q = {0.25, -3.0, 48000.0, 0.123456, 1e9, -0.00004};
    EXPECT_EQ(hashed(q), keyOf({0.25, -3.0, 48000.0, 0.123456, 1e9, -0.00004}));
}

TEST(LayerHash, QuantitiesEnterAtATenThousandth) {
    EXPECT_EQ(hashed({0.00004}), hashed({0.0}));       // rounds to 0
    EXPECT_EQ(hashed({-0.00004}), hashed({0.0}));      // and so does its negative
    EXPECT_NE(hashed({0.00006}), hashed({0.0}));       // rounds to 1
    EXPECT_EQ(hashed({0.12344}), hashed({0.1234}));
}

TEST(LayerHash, OrderMatters) {
    EXPECT_NE(hashed({1.0, 2.0}), hashed({2.0, 1.0}));
    EXPECT_NE(hashed({1.0}), hashed({1.0, 0.0}));
}

// Quantities a C library cannot round to a 64-bit integer enter as fixed values, so a
// key never depends on the platform.
TEST(LayerHash, UnrepresentableQuantitiesSaturate) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr auto lowest = std::numeric_limits<std::int64_t>::min();
    constexpr auto highest = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(LayerHash::quantised(nan), lowest);
    EXPECT_EQ(LayerHash::quantised(-inf), lowest);
    EXPECT_EQ(LayerHash::quantised(-1e300), lowest);
    EXPECT_EQ(LayerHash::quantised(inf), highest);
    EXPECT_EQ(LayerHash::quantised(1e300), highest);
    EXPECT_EQ(LayerHash::quantised(-2.5), -25000);
    EXPECT_EQ(hashed({nan}), hashed({-inf}));
    EXPECT_NE(hashed({nan}), hashed({0.0}));
}

} // namespace
