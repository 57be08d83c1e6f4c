#include "norvik/dsp/oversampled_dynamics.h"

#include "dynamics_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using dsptest::factors;
using norvik::OversampledDynamics;

struct PathLatency {
    unsigned softAlignment;
    unsigned latency;
    unsigned padding;
    unsigned runningFactor;
};

// The alignment law worked by hand from the legacy resampler's tap counts: the SOFT
// round trip at the core's rate, in host frames, plus the two 31-tap filters.
TEST(OversampledDynamicsLatency, AlignmentLaw) {
    const struct {
        double rate;
        PathLatency paths[3];  // 1x, 2x, 4x
        unsigned reported;
    } cases[] = {
        {8000, {{10, 10, 16, 1}, {11, 26, 0, 2}, {11, 19, 7, 4}}, 26},
        {44100, {{58, 58, 15, 1}, {58, 73, 0, 2}, {58, 66, 7, 4}}, 73},
        {48000, {{63, 63, 15, 1}, {63, 78, 0, 2}, {64, 72, 6, 4}}, 78},
        {96000, {{126, 126, 16, 1}, {127, 142, 0, 2}, {127, 135, 7, 4}}, 142},
        {192000, {{253, 253, 16, 1}, {254, 269, 0, 2}, {254, 269, 0, 2}}, 269},
        {384000, {{507, 507, 0, 1}, {507, 507, 0, 1}, {507, 507, 0, 1}}, 507},
    };
    for (const auto& c : cases) {
        for (unsigned channels : {1u, 2u}) {
            OversampledDynamics dynamics;
            ASSERT_TRUE(dynamics.prepare(c.rate, channels, 8192, ambrel::defaultRawParameters()));
            EXPECT_EQ(dynamics.latency(), c.reported) << c.rate;
            for (unsigned p = 0; p < 3; ++p) {
                const unsigned factor = factors[p];
                const auto& expected = c.paths[p];
                const auto& path = dynamics.path(factor);
                EXPECT_EQ(dynamics.softAlignment(factor), expected.softAlignment) << c.rate << " " << factor << "x";
                EXPECT_EQ(path.latency, expected.latency) << c.rate << " " << factor << "x";
                EXPECT_EQ(dynamics.padding(factor), expected.padding) << c.rate << " " << factor << "x";
                EXPECT_EQ(path.factor, expected.runningFactor) << c.rate << " " << factor << "x";
                EXPECT_EQ(path.softDelay.size(), expected.softAlignment * channels);
                EXPECT_EQ(path.padDelay.size(), expected.padding * channels);
                EXPECT_EQ(path.core.sampleRate(), c.rate * expected.runningFactor);
            }
        }
    }
}

TEST(OversampledDynamicsLatency, ImpulseThroughTheTwiceRatePath) {
    OversampledDynamics dynamics;
    ASSERT_TRUE(dynamics.prepare(44100, 2, 8192, dsptest::transparent(false)));
    const auto input = dsptest::impulse(256, 2, 0.5f);

    // The two filters delay by 15 samples each at 88200 Hz: 15 host frames.
    const auto processed = dsptest::runProcess(dynamics, 2, input);
    std::vector<float> left(256);
    for (std::size_t i = 0; i < 256; ++i) left[i] = processed[2 * i];
    const auto peak = std::max_element(left.begin(), left.end()) - left.begin();
    EXPECT_EQ(peak, 15);
    double area = 0.0;
    for (float y : left) area += y;
    EXPECT_NEAR(area, 0.5, 1e-4);  // unit gain at DC through both filters
    for (std::size_t d = 1; d <= 15; ++d) EXPECT_NEAR(left[15 - d], left[15 + d], 1e-7f) << d;
    EXPECT_EQ(processed[2 * 15 + 1], processed[2 * 15]);

    // HARD output then waits for the SOFT round trip (58) and the padding (0): 73 frames.
    auto aligned = processed;
    for (std::size_t i = 0; i < 256; ++i) dynamics.align(2, aligned.data() + 2 * i, 2, false);
    for (std::size_t i = 0; i < 2 * 58; ++i) EXPECT_EQ(aligned[i], 0.0f) << i;
    for (std::size_t i = 2 * 58; i < aligned.size(); ++i) EXPECT_EQ(aligned[i], processed[i - 2 * 58]) << i;
    EXPECT_EQ(dynamics.latency(), 73u);
}

// Every path in both modes comes out with the reported latency after alignment,
// measured as the centre of an impulse response. HARD paths are exact, except that the
// 4x filters delay by 7.5 host frames and the law counts 8. The SOFT round trip is
// rounded up to whole samples at the core's rate and then to whole host frames, so SOFT
// output may arrive up to about 1.4 frames early (plus a little from the asymmetric
// legacy filter phases), never late. At 44100 Hz all six sit within 0.6 frames of 73.
TEST(OversampledDynamicsLatency, EveryPathAndModeSharesOneLatency) {
    for (double rate : {44100.0, 48000.0, 96000.0, 192000.0}) {
        for (bool soft : {false, true}) {
            OversampledDynamics dynamics;
            ASSERT_TRUE(dynamics.prepare(rate, 2, 8192, dsptest::transparent(soft)));
            const auto input = dsptest::impulse(1024, 2, 0.25f, 100);
            for (unsigned factor : factors) {
                const auto output = dsptest::runAligned(dynamics, factor, input, soft);
                const double early = dynamics.latency() - (dsptest::centre(output, 2) - 100.0);
                const auto label = ::testing::Message() << rate << " Hz " << factor << "x " << (soft ? "SOFT" : "HARD");
                if (soft) {
                    EXPECT_GT(early, -0.15) << label;
                    EXPECT_LT(early, rate == 44100.0 ? 0.6 : 1.45) << label;
                } else {
                    EXPECT_NEAR(early, dynamics.path(factor).factor == 4 ? 0.5 : 0.0, 1e-3) << label;
                }
                EXPECT_NEAR(dsptest::centre(output, 2, 1), dsptest::centre(output, 2), 1e-9) << label;
            }
        }
    }
}

// Above 96 kHz the 4x path runs at 2x, and it then filters exactly as the 2x path does;
// above 192 kHz every path is the plain core.
TEST(OversampledDynamicsLatency, PathsHeldBackByTheRateMatchTheirRunningFactor) {
    const struct {
        double rate;
        unsigned factor;
        unsigned twin;
    } cases[] = {{192000, 4, 2}, {384000, 4, 1}, {384000, 2, 1}};
    for (const auto& c : cases) {
        for (bool soft : {false, true}) {
            OversampledDynamics dynamics;
            ASSERT_TRUE(dynamics.prepare(c.rate, 2, 8192, dsptest::rawWith({{ambrel::Parameter::hardSoft, soft ? 1 : 0}})));
            const auto input = dsptest::loudMix(2000, 2);
            EXPECT_TRUE(dsptest::identical(dsptest::runAligned(dynamics, c.factor, input, soft),
                                           dsptest::runAligned(dynamics, c.twin, input, soft)))
                << c.rate << " " << c.factor << "x";
        }
    }
}

} // namespace
