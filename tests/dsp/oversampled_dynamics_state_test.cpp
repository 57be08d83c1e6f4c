/*
 * Checks the state a dynamics processor keeps for each oversampling factor: delay lines,
 * histories, core parameters and meters. Most tests drive several instances with the same signal
 * and compare outputs, so state that was wrongly kept or lost shows up as a difference from a twin
 * or a fresh instance. Every instance must be prepared before it is used, and each factor's path
 * is run on its own, so disturbing one can be told apart from disturbing the others.
 */
#include "norvik/dsp/oversampled_dynamics.h"

#include "dynamics_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using ambrel::Parameter;
using dsptest::factors;
using norvik::OversampledDynamics;

// A frame that enters a delay line comes out exactly its length of calls later, counting
// the calls that moved no samples: those still advance the line.
TEST(OversampledDynamicsState, AlignAdvancesEvenWithoutSamples) {
    // The delay depends on both factor and mode. By the values here and in the next test, 1x needs
    // 15 frames when soft but 73 when hard, 58 more.
    const struct {
        unsigned factor;
        bool soft;
        std::size_t delay;  // at 44100 Hz
    } cases[] = {{2, false, 58}, {1, true, 15}, {4, true, 7}};
    for (const auto& c : cases) {
        OversampledDynamics dynamics;
        ASSERT_TRUE(dynamics.prepare(44100, 2, 8192, ambrel::defaultRawParameters()));
        float marker[2] = {0.25f, -0.5f};
        dynamics.align(c.factor, marker, 2, c.soft);
        // A newly prepared line holds silence, so the first frame pushed in brings zeros out.
        EXPECT_EQ(marker[0], 0.0f);
        float nothing[2] = {9.0f, 9.0f};
        // The marker went in at call 0 and these are calls 1 to delay - 1, so the call after the
        // loop is number delay and must return it. For 4x soft that is six empty calls and then
        // the seventh.
        for (std::size_t i = 1; i < c.delay; ++i) dynamics.align(c.factor, nothing, 0, c.soft);
        EXPECT_EQ(nothing[0], 9.0f);
        float frame[2] = {1.0f, 1.0f};
        dynamics.align(c.factor, frame, 2, c.soft);
        EXPECT_EQ(frame[0], 0.25f) << c.factor << "x";
        EXPECT_EQ(frame[1], -0.5f) << c.factor << "x";
    }
}

// The delay lines hold one frame of the prepared channel count; a longer count must not
// reach past them, and only that many samples of the frame move.
TEST(OversampledDynamicsState, AlignMovesAtMostOneFrameOfChannels) {
    for (unsigned channels : {1u, 2u}) {
        OversampledDynamics dynamics;
        ASSERT_TRUE(dynamics.prepare(44100, channels, 8192, ambrel::defaultRawParameters()));
        std::vector<float> out;
        for (int i = 0; i < 200; ++i) {
            float frame[4] = {static_cast<float>(i + 1), static_cast<float>(-i - 1), 5.0f, 6.0f};
            dynamics.align(1, frame, 4, false);
            // Index channels is the first sample past the prepared frame: the -i - 1 at index 1 in
            // mono, the 5 at index 2 in stereo. It must come back as it went in.
            EXPECT_EQ(frame[channels], channels == 1 ? -i - 1.0f : 5.0f);
            EXPECT_EQ(frame[3], 6.0f);
            out.push_back(frame[0]);
        }
        // Call i pushes in i + 1, so the value 1 at index 73 is the very first frame, and index 72
        // is the last of the initial silence.
        EXPECT_EQ(out[73], 1.0f) << channels;  // 58 + 15 frames
        EXPECT_EQ(out[72], 0.0f) << channels;
    }
}

// Runs a stretch of loud audio through every path, aligned as the owner does.
void runAll(OversampledDynamics& dynamics, bool soft, std::size_t frames, std::size_t start,
            std::vector<float> (&out)[3]) {
    // Callers pass the number of frames already run as start. Afterwards out[p] belongs to
    // factors[p], which is how the tests pair outputs with paths.
    const auto input = dsptest::loudMix(frames, 2, start);
    for (unsigned p = 0; p < 3; ++p) out[p] = dsptest::runAligned(dynamics, factors[p], input, soft);
}

// Three instances separate the effects of a reset: one is run and then reset at a single factor,
// one has the same history but no reset, and one has no history at all. All three then process the
// same 600 frames. The target path has to match the fresh instance and the other two paths the
// untouched one.
TEST(OversampledDynamicsState, ResetOfOneFactorRestartsOnlyThatPath) {
    for (int mode : {0, 1}) {
        const auto raw = dsptest::rawWith({{Parameter::hardSoft, mode}, {Parameter::threshold, -600}});
        for (unsigned target : factors) {
            OversampledDynamics dynamics, untouched, fresh;
            ASSERT_TRUE(dynamics.prepare(44100, 2, 1024, raw));
            ASSERT_TRUE(untouched.prepare(44100, 2, 1024, raw));
            ASSERT_TRUE(fresh.prepare(44100, 2, 1024, raw));
            std::vector<float> ignored[3];
            runAll(dynamics, mode == 1, 1500, 0, ignored);
            runAll(untouched, mode == 1, 1500, 0, ignored);

            dynamics.reset(target);
            const auto label = ::testing::Message() << "reset(" << target << ") mode " << mode;
            EXPECT_EQ(dynamics.diagnostics(target).minimumGain, 1.0f) << label;
            EXPECT_EQ(dynamics.diagnostics(target).mainEnvelope, 0.0) << label;

            std::vector<float> after[3], kept[3], restarted[3];
            runAll(dynamics, mode == 1, 600, 1500, after);
            runAll(untouched, mode == 1, 600, 1500, kept);
            runAll(fresh, mode == 1, 600, 1500, restarted);
            for (unsigned p = 0; p < 3; ++p) {
                const bool isTarget = factors[p] == target;
                // The reset path behaves exactly like a freshly prepared one, histories,
                // delay lines and the core's SOFT resamplers included; the others carry on.
                EXPECT_TRUE(dsptest::identical(after[p], isTarget ? restarted[p] : kept[p])) << label << " path " << p;
                // Guards the check above: if the earlier audio left no trace in the output, fresh
                // and carried-on paths would be equal and a reset that did nothing would pass. So
                // the target path must also differ from the untouched one.
                EXPECT_EQ(isTarget, !dsptest::identical(after[p], kept[p])) << label << " path " << p;
            }
        }
    }
}

TEST(OversampledDynamicsState, ResetForgetsEarlierAudioOnEveryPath) {
    for (int mode : {0, 1}) {
        OversampledDynamics dynamics;
        ASSERT_TRUE(dynamics.prepare(48000, 2, 512, dsptest::rawWith({{Parameter::hardSoft, mode}})));
        std::vector<float> ignored[3];
        runAll(dynamics, mode == 1, 700, 0, ignored);
        dynamics.reset();
        // With silent input, whatever is heard must be left over from the 700 loud frames. Vector
        // equality compares floats with ==, so a negative zero still counts as silence here.
        const std::vector<float> silence(2 * 512, 0.0f);
        for (unsigned factor : factors) {
            const auto out = dsptest::runAligned(dynamics, factor, silence, mode == 1);
            EXPECT_EQ(out, silence) << factor << "x mode " << mode;
            EXPECT_EQ(dynamics.diagnostics(factor).outputPeak[0], 0.0f) << factor << "x mode " << mode;
        }
    }
}

TEST(OversampledDynamicsState, ParametersReachEveryCoreClamped) {
    OversampledDynamics dynamics;
    ASSERT_TRUE(dynamics.prepare(44100, 2, 512, dsptest::rawWith({{Parameter::release, 555}})));
    dynamics.setRaw(Parameter::threshold, -5000);
    dynamics.setRaw(Parameter::hardSoft, 1);
    // Asks only that this index does not throw; the loop below then shows that the three values
    // set before it still stand.
    EXPECT_NO_THROW(dynamics.setRaw(static_cast<Parameter>(10), 3));
    for (unsigned factor : factors) {
        // Looks into each path's core directly, since a parameter that missed one of them would
        // show only when that factor is used. The raw threshold of -5000 must arrive as the lower
        // limit, -3000.
        const auto& core = dynamics.path(factor).core;
        EXPECT_EQ(core.raw(Parameter::release), 555) << factor;
        EXPECT_EQ(core.raw(Parameter::threshold), -3000) << factor;
        EXPECT_EQ(core.raw(Parameter::hardSoft), 1) << factor;
    }
    // Values in the prepared set are clamped too.
    ASSERT_TRUE(dynamics.prepare(44100, 2, 512, dsptest::rawWith({{Parameter::outputCeiling, 900}})));
    EXPECT_EQ(dynamics.path(4).core.raw(Parameter::outputCeiling), 0);
}

TEST(OversampledDynamicsState, EachFactorReadsItsOwnMeters) {
    OversampledDynamics dynamics;
    ASSERT_TRUE(dynamics.prepare(44100, 2, 512, dsptest::rawWith({{Parameter::threshold, -600}})));
    dsptest::runProcess(dynamics, 4, dsptest::loudMix(512, 2));
    EXPECT_LT(dynamics.diagnostics(4).minimumGain, 0.8f);
    EXPECT_GT(dynamics.diagnostics(4).inputPeak[1], 0.5f);
    EXPECT_EQ(dynamics.diagnostics(2).minimumGain, 1.0f);
    EXPECT_EQ(dynamics.diagnostics(1).inputPeak[0], 0.0f);
    // Factor 3 has no path of its own and gets the 1x meters; comparing addresses proves it is the
    // same object and not one with equal values.
    EXPECT_EQ(&dynamics.diagnostics(3), &dynamics.diagnostics(1));

    dsptest::runProcess(dynamics, 1, dsptest::loudMix(512, 2));
    // Read before the meters are reset, to show afterwards that the reset left the envelope alone.
    const double envelope = dynamics.diagnostics(4).mainEnvelope;
    dynamics.resetMeters();
    for (unsigned factor : factors) {
        EXPECT_EQ(dynamics.diagnostics(factor).minimumGain, 1.0f) << factor;
        EXPECT_EQ(dynamics.diagnostics(factor).outputPeak[0], 0.0f) << factor;
        EXPECT_EQ(dynamics.diagnostics(factor).inputPeak[1], 0.0f) << factor;
    }
    EXPECT_EQ(dynamics.diagnostics(4).mainEnvelope, envelope);  // detectors keep running
}

// The twin gets the same preparation and audio but none of the refused calls, so the comparison at
// the end shows whether a refusal disturbed the running 2x path.
TEST(OversampledDynamicsState, UnusableRatesAreRefusedAndChangeNothing) {
    OversampledDynamics dynamics, twin;
    ASSERT_TRUE(dynamics.prepare(48000, 2, 512, ambrel::defaultRawParameters()));
    ASSERT_TRUE(twin.prepare(48000, 2, 512, ambrel::defaultRawParameters()));
    const auto input = dsptest::loudMix(512, 2);
    dsptest::runAligned(dynamics, 2, input, false);
    dsptest::runAligned(twin, 2, input, false);
    // The first two lie just outside the accepted range, whose ends, 8000 and 384000, are both
    // tried below. NaN needs its own case because every ordered comparison with it is false, so a
    // plain test for too low or too high would let it through.
    for (double rate : {7999.0, 384001.0, 0.0, -48000.0, std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity()}) {
        // Asks for one channel and 64 frames on purpose: a prepare that stored its settings before
        // refusing the rate would be caught by the checks that follow.
        EXPECT_FALSE(dynamics.prepare(rate, 1, 64, ambrel::defaultRawParameters())) << rate;
    }
    EXPECT_EQ(dynamics.latency(), 78u);
    EXPECT_EQ(dynamics.channels(), 2u);
    EXPECT_EQ(dynamics.maximumBlock(), 512u);
    const auto next = dsptest::loudMix(512, 2, 512);
    EXPECT_TRUE(dsptest::identical(dsptest::runAligned(dynamics, 2, next, false),
                                   dsptest::runAligned(twin, 2, next, false)));
    EXPECT_TRUE(dynamics.prepare(8000, 2, 64, ambrel::defaultRawParameters()));
    EXPECT_TRUE(dynamics.prepare(384000, 2, 64, ambrel::defaultRawParameters()));
}

TEST(OversampledDynamicsState, ChannelCountsAreClamped) {
    const struct {
        unsigned requested;
        unsigned prepared;
    } cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 2}, {64, 2}};
    for (const auto& c : cases) {
        OversampledDynamics dynamics;
        ASSERT_TRUE(dynamics.prepare(44100, c.requested, 256, ambrel::defaultRawParameters()));
        EXPECT_EQ(dynamics.channels(), c.prepared) << c.requested;
        for (unsigned factor : factors) {
            EXPECT_EQ(dynamics.path(factor).core.channels(), c.prepared) << c.requested;
            // The 1x path needs no oversampled buffer. The others hold a whole block at the higher
            // rate for all prepared channels: 4 * 256 * 2 = 2048 samples for 4x stereo.
            EXPECT_EQ(dynamics.path(factor).oversampled.size(), factor == 1 ? 0u : factor * 256u * c.prepared);
        }
    }
}

TEST(OversampledDynamicsState, PrepareStartsOverFromScratch) {
    const auto raw = dsptest::rawWith({{Parameter::hardSoft, 1}, {Parameter::threshold, -600}});
    OversampledDynamics dynamics, fresh;
    // Rate, channel count, block size and parameters all differ from the second prepare, so
    // anything that survives it can show against the fresh instance.
    ASSERT_TRUE(dynamics.prepare(96000, 1, 2048, ambrel::defaultRawParameters()));
    dsptest::runAligned(dynamics, 4, dsptest::loudMix(2048, 1), false);
    dynamics.setRaw(Parameter::release, 9);
    ASSERT_TRUE(dynamics.prepare(44100, 2, 512, raw));
    ASSERT_TRUE(fresh.prepare(44100, 2, 512, raw));
    // The 9 set between the two prepares must be gone, replaced by the value in the new set.
    EXPECT_EQ(dynamics.path(4).core.raw(Parameter::release), raw[ambrel::index(Parameter::release)]);
    const auto input = dsptest::loudMix(1024, 2);
    for (unsigned factor : factors) {
        EXPECT_TRUE(dsptest::identical(dsptest::runAligned(dynamics, factor, input, true),
                                       dsptest::runAligned(fresh, factor, input, true)))
            << factor;
    }
}

} // namespace
