/*
 * Pins down how the sample rate limits oversampling: factor 4 up to and including 96000, 2 up to
 * and including 192000, and 1 above that or for zero, negative and non-finite rates.
 */
#include "norvik/dsp/oversampling_factor.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(OversamplingFactor, RateClasses) {
    const struct {
        double rate;
        unsigned factor;
    } cases[] = {{44100, 4},     {96000, 4}, {96000.5, 2}, {192000, 2},
                 {192001, 1},    {384000, 1}, {0, 1},       {-44100, 1},
                 {std::numeric_limits<double>::quiet_NaN(), 1},
                 {std::numeric_limits<double>::infinity(), 1}};
    for (const auto& c : cases) EXPECT_EQ(norvik::maximumFactor(c.rate), c.factor) << c.rate;
}

TEST(OversamplingFactor, RequestsAreLimited) {
    // Requests drop to the nearest factor below, 3 to 2, and are capped by the rate: 99 becomes 4
    // at 44100. Zero becomes 1.
    const struct {
        double rate;
        unsigned requested;
        unsigned factor;
    } cases[] = {{176400, 4, 2}, {44100, 3, 2}, {44100, 0, 1}, {44100, 4, 4}, {44100, 99, 4},
                 {384000, 4, 1}, {192000, 2, 2}, {48000, 1, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(norvik::supportedFactor(c.rate, c.requested), c.factor) << c.rate << " " << c.requested;
    }
}

} // namespace
