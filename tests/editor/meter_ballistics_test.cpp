/*
 * Sets readings on a Surface, advances it with tick() in chosen time steps, and checks how its
 * meters follow. Level, peak and hold carry over from one tick to the next, so the order and
 * length of the ticks matter. In these tests meters 0 and 1 follow the inputs, 2 the attenuation,
 * and 3 and 4 the outputs.
 */
#include "norvik/editor/surface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using norvik::Surface;

// Used as exp(-decayRate * seconds): one second leaves about 0.126 of the peak, a fall of 18 dB.
constexpr double decayRate = 2.0723265837;

// A surface whose ballistics have settled at silence in Peak mode.
Surface settled() {
    Surface s;
    // Uses up the first tick, which resets the meters, so that readings set later are not wiped.
    s.tick(0.0);
    return s;
}

TEST(MeterBallistics, FirstTickAndModeChangesResetTheMeters) {
    Surface s;
    EXPECT_TRUE(s.tick(0.0));  // the metering mode is picked up
    EXPECT_EQ(s.meterMode, 0);
    EXPECT_FALSE(s.tick(0.01));  // silence stays silent

    s.inputLevel[0] = 0.5;
    s.tick(0.1);
    ASSERT_GT(s.meterLevel[0], 0.0);
    s.extraValues[norvik::extra::meteringMode] = 1.0;
    s.inputLevel[0] = 0.0;
    EXPECT_TRUE(s.tick(0.0));
    EXPECT_EQ(s.meterMode, 1);
    EXPECT_EQ(s.meterLevel[0], 0.0);
    EXPECT_EQ(s.meterPeak[0], 0.0);
}

TEST(MeterBallistics, RiseReachesOneTimeConstantAfterFifteenMilliseconds) {
    // Exponential steps multiply, so 1, 3 or 15 ticks adding up to 15 ms must all end at 1 - 1/e,
    // about 0.632.
    for (int ticks : {1, 3, 15}) {
        SCOPED_TRACE(ticks);
        Surface s = settled();
        s.outputLevel[0] = 1.0;
        EXPECT_TRUE(s.tick(0.015 / ticks));
        EXPECT_EQ(s.meterPeak[3], 1.0);  // the peak shows the jump at once
        for (int i = 1; i < ticks; ++i) {
            s.tick(0.015 / ticks);
        }
        EXPECT_NEAR(s.meterLevel[3], 1.0 - std::exp(-1.0), 1e-12);
    }
}

TEST(MeterBallistics, PeakHoldsForOneSecondThenDecays) {
    Surface s = settled();
    s.inputLevel[0] = 1.0;
    s.tick(0.25);
    ASSERT_EQ(s.meterPeak[0], 1.0);
    s.inputLevel[0] = 0.0;
    for (int i = 0; i < 7; ++i) {  // 0.875 s: still held
        s.tick(0.125);
        EXPECT_EQ(s.meterPeak[0], 1.0);
    }
    // Seven ticks make 0.875 s and this eighth makes 1 s; it already decays by its full 0.125 s.
    s.tick(0.125);  // the hold runs out on this tick, and the decay starts
    const double decay = std::exp(-decayRate * 0.125);
    EXPECT_NEAR(s.meterPeak[0], decay, 1e-12);
    s.tick(0.125);
    EXPECT_NEAR(s.meterPeak[0], decay * decay, 1e-12);
    EXPECT_GT(s.meterPeak[0], s.meterLevel[0]);
}

TEST(MeterBallistics, DecayingPeakNeverFallsBelowTheLevel) {
    Surface s = settled();
    s.attenuationDb = 6.0;
    s.tick(0.25);
    s.tick(0.25);
    // The peak falls from 6 by a factor of about 0.6 per tick once its hold ends, so it would soon
    // pass 5 if the level did not stop it.
    s.attenuationDb = 5.0;
    for (int i = 0; i < 20; ++i) {
        s.tick(0.25);
        EXPECT_GE(s.meterPeak[2], s.meterLevel[2]);
    }
    EXPECT_DOUBLE_EQ(s.meterPeak[2], s.meterLevel[2]);
    EXPECT_NEAR(s.meterLevel[2], 5.0, 1e-6);
}

TEST(MeterBallistics, LongTicksCountAsAQuarterSecond) {
    Surface a = settled(), b = settled();
    a.inputLevel = b.inputLevel = {0.8, 0.4};
    a.tick(1.0);
    b.tick(0.25);
    EXPECT_EQ(a.meterLevel, b.meterLevel);
    EXPECT_EQ(a.meterPeak, b.meterPeak);
    EXPECT_EQ(a.meterHold, b.meterHold);
}

TEST(MeterBallistics, MonoSilencesTheRightMeters) {
    Surface s = settled();
    s.inputLevel = {0.5, 0.5};
    s.outputLevel = {0.5, 0.5};
    s.tick(0.1);
    s.hostStereo = false;
    // A tick of zero length is enough: the right meters clear although their readings are still
    // 0.5.
    EXPECT_TRUE(s.tick(0.0));
    EXPECT_EQ(s.meterLevel[1], 0.0);
    EXPECT_EQ(s.meterPeak[4], 0.0);
    EXPECT_EQ(s.meterHold[1], 0.0);
    EXPECT_GT(s.meterLevel[0], 0.0);
    EXPECT_GT(s.meterLevel[3], 0.0);
}

TEST(MeterBallistics, FadingMetersSnapToZero) {
    Surface s = settled();
    s.outputLevel[1] = 1e-3;
    s.tick(0.25);
    s.outputLevel[1] = 0.0;
    int ticks = 0;
    // A plain exponential would still be above zero after 200 ticks (50 s), so the loop ends early
    // only if small values snap to zero.
    while ((s.meterLevel[4] != 0.0 || s.meterPeak[4] != 0.0) && ticks < 200) {
        s.tick(0.25);
        ++ticks;
    }
    EXPECT_LT(ticks, 200);
    EXPECT_FALSE(s.tick(0.25));
}

TEST(MeterBallistics, NonFiniteInputsDoNotStickInTheMeters) {
    Surface s = settled();
    s.inputLevel[0] = std::numeric_limits<double>::quiet_NaN();
    s.outputLevel[0] = std::numeric_limits<double>::infinity();
    // The time step is NaN too. Each level builds on its previous value, so one stored NaN would
    // never leave.
    s.tick(std::numeric_limits<double>::quiet_NaN());
    s.tick(0.1);
    s.inputLevel[0] = 0.5;
    s.outputLevel[0] = 0.5;
    s.tick(0.1);
    EXPECT_TRUE(std::isfinite(s.meterLevel[0]));
    EXPECT_TRUE(std::isfinite(s.meterLevel[3]));
    EXPECT_GT(s.meterLevel[0], 0.0);
    EXPECT_GT(s.meterLevel[3], 0.0);
}

} // namespace
