#include "norvik/dsp/oversampled_dynamics.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using norvik::OversampledDynamics;

TEST(OversampledDynamicsDesign, FactorsMapToPaths) {
    const struct {
        unsigned factor;
        unsigned path;
    } cases[] = {{1, 0}, {2, 1}, {4, 2}, {3, 0}, {0, 0}, {8, 0}, {0xffffffffu, 0}};
    for (const auto& c : cases) EXPECT_EQ(OversampledDynamics::pathIndex(c.factor), c.path) << c.factor;
}

OversampledDynamics::Path designed(unsigned factor) {
    OversampledDynamics::Path path;
    path.factor = factor;
    OversampledDynamics::design(path);
    return path;
}

TEST(OversampledDynamicsDesign, HalfBandTaps) {
    const auto path = designed(2);
    const auto& t = path.downTaps;
    EXPECT_EQ(t[15], 0.500004649f);
    EXPECT_EQ(t[14], 0.312633306f);
    EXPECT_EQ(t[16], 0.312633306f);
    EXPECT_EQ(t[12], -0.0901069194f);
    // Every second tap falls on a zero of the sinc; sin(k pi) in double leaves about
    // 1e-16 / (pi n), so these are at most 2e-17 rather than exactly zero.
    for (std::size_t d = 2; d <= 14; d += 2) {
        EXPECT_LT(std::fabs(t[15 - d]), 2e-17f) << d;
        EXPECT_LT(std::fabs(t[15 + d]), 2e-17f) << d;
    }
}

TEST(OversampledDynamicsDesign, QuarterBandTaps) {
    const auto path = designed(4);
    const auto& t = path.downTaps;
    EXPECT_EQ(t[15], 0.249939665f);
    EXPECT_EQ(t[14], 0.221009746f);
    EXPECT_EQ(t[13], 0.148026615f);
    EXPECT_EQ(t[12], 0.0636992455f);
    for (std::size_t d = 4; d <= 15; d += 4) EXPECT_LT(std::fabs(t[15 + d]), 1e-17f) << d;
}

TEST(OversampledDynamicsDesign, UnitGainSymmetricTapsScaledForTheZeroStuffing) {
    for (unsigned factor : {2u, 4u}) {
        const auto path = designed(factor);
        double sum = 0.0;
        for (std::size_t i = 0; i < 31; ++i) {
            sum += path.downTaps[i];
            EXPECT_EQ(path.downTaps[i], path.downTaps[30 - i]) << factor << " tap " << i;
            EXPECT_EQ(path.upTaps[i], path.downTaps[i] * static_cast<float>(factor)) << factor << " tap " << i;
        }
        EXPECT_NEAR(sum, 1.0, 1e-7) << factor;
        // The Blackman window closes both ends.
        EXPECT_LT(std::fabs(path.downTaps[0]), 1e-18f) << factor;
    }
}

TEST(OversampledDynamicsDesign, NothingToDesignAtTheHostRate) {
    const auto path = designed(1);
    for (std::size_t i = 0; i < 31; ++i) {
        EXPECT_EQ(path.upTaps[i], 0.0f);
        EXPECT_EQ(path.downTaps[i], 0.0f);
    }
}

} // namespace
