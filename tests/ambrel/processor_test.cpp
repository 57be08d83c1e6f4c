#include "ambrel/processor.h"

#include "processor_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using ambrel::Parameter;
using ambrel::Processor;
using ambrel::testing::preparedCore;
using ambrel::testing::sine;
using ambrel::testing::staticEnvelopes;

constexpr int hard = 0;
constexpr int soft = 1;

const char* modeName(int mode) { return mode == soft ? "SOFT" : "HARD"; }

TEST(Processor, SilenceStaysSilent) {
    for (int mode : {hard, soft}) {
        auto core = preparedCore(44100, 2, 512, {{Parameter::hardSoft, mode}});
        std::vector<float> block(1024, 0.0f);
        core.process(block.data(), 512);
        EXPECT_EQ(block, std::vector<float>(1024, 0.0f)) << modeName(mode);
        const auto& d = core.diagnostics();
        EXPECT_EQ(d.softEnvelope, 0.0);
        EXPECT_EQ(d.mainEnvelope, 0.0);
        EXPECT_EQ(d.minimumGain, 1.0f);
        EXPECT_EQ(d.outputPeak[0], 0.0f);
        EXPECT_EQ(d.inputPeak[1], 0.0f);
    }
}

struct CeilingCase {
    int mode;
    int ceiling;    // hundredths of a dB
    int threshold;  // hundredths of a dB
};

TEST(Processor, LoudSineNeverExceedsTheCeiling) {
    const CeilingCase cases[] = {
        {hard, 0, -200}, {soft, 0, -200}, {hard, -100, -600}, {soft, -300, -1200}, {soft, -3000, 0},
    };
    for (const auto& c : cases) {
        auto core = preparedCore(44100, 2, 512,
                                 {{Parameter::hardSoft, c.mode},
                                  {Parameter::outputCeiling, c.ceiling},
                                  {Parameter::threshold, c.threshold}});
        const float ceiling = core.coefficients().ceiling;
        int atCeiling = 0;
        float loudest = 0.0f;
        for (std::size_t b = 0; b < 40; ++b) {
            auto block = sine(512, 2, 1.0, 997.0, 44100.0, b * 512);
            core.process(block.data(), 512);
            for (float s : block) {
                ASSERT_LE(std::fabs(s), ceiling) << modeName(c.mode) << " ceiling " << c.ceiling;
                atCeiling += std::fabs(s) == ceiling ? 1 : 0;
                loudest = std::max(loudest, std::fabs(s));
            }
        }
        EXPECT_GT(atCeiling, 0) << modeName(c.mode) << " ceiling " << c.ceiling;
        EXPECT_LT(core.diagnostics().minimumGain, 1.0f);
        EXPECT_EQ(core.diagnostics().outputPeak[0], loudest);
        EXPECT_GT(core.diagnostics().mainEnvelope, 0.0);
        if (c.mode == soft) {
            EXPECT_GT(core.diagnostics().softEnvelope, 0.0);
        } else {
            EXPECT_EQ(core.diagnostics().softEnvelope, 0.0);
        }
    }
}

TEST(Processor, SamplesAboveTheCeilingBecomeExactlyTheCeiling) {
    // Threshold 0 dB and ceiling -3 dB: a static make-up of -3 dB, then the clip.
    auto core = preparedCore(44100, 1, 512,
                             {staticEnvelopes, {Parameter::threshold, 0}, {Parameter::outputCeiling, -300}});
    const float ceiling = core.coefficients().ceiling;
    const double makeup = core.coefficients().makeup * core.coefficients().makeup;
    std::vector<float> ramp(401);
    for (std::size_t i = 0; i < ramp.size(); ++i) {
        ramp[i] = static_cast<float>(-2.0 + 0.01 * static_cast<double>(i));
    }
    auto out = ramp;
    core.process(out.data(), out.size());
    for (std::size_t i = 0; i < ramp.size(); ++i) {
        const double scaled = ramp[i] * makeup;
        if (std::fabs(scaled) > ceiling * 1.000001) {
            EXPECT_EQ(out[i], std::copysign(ceiling, ramp[i])) << ramp[i];
        } else if (std::fabs(scaled) < ceiling * 0.999999) {
            EXPECT_NEAR(out[i], scaled, 1e-6) << ramp[i];
        }
    }
    // The clip's gain: ceiling over the loudest pre-clip magnitude (2 at -3 dB).
    EXPECT_NEAR(core.diagnostics().minimumGain, ceiling / (2.0 * makeup), 1e-6);
    EXPECT_EQ(core.diagnostics().outputPeak[0], ceiling);
}

TEST(Processor, PeaksAndLinkedGain) {
    // Loud left, quiet right: one detector serves both channels, so the quiet channel is
    // reduced as much as the loud one.
    auto core = preparedCore(44100, 2, 4096,
                             {{Parameter::threshold, -1000}, {Parameter::release, 1}, {Parameter::inputRight, -600}});
    const double rightTrim = core.coefficients().rightGain;
    const double makeup = core.coefficients().makeup * core.coefficients().makeup;
    auto block = sine(4096, 2, 0.98, 440.0, 44100.0, 0, 0.2);
    const auto input = block;
    core.process(block.data(), 4096);
    const auto& d = core.diagnostics();

    float peakIn[2] = {0.0f, 0.0f};
    float peakOut[2] = {0.0f, 0.0f};
    std::size_t loudestLateFrame = 4096 - 200;
    for (std::size_t i = 0; i < 4096; ++i) {
        for (std::size_t k = 0; k < 2; ++k) {
            peakIn[k] = std::max(peakIn[k], std::fabs(input[2 * i + k]));
            peakOut[k] = std::max(peakOut[k], std::fabs(block[2 * i + k]));
        }
        if (i > loudestLateFrame && std::fabs(input[2 * i + 1]) > std::fabs(input[2 * loudestLateFrame + 1])) {
            loudestLateFrame = i;
        }
    }
    EXPECT_EQ(d.inputPeak[0], peakIn[0]);
    EXPECT_EQ(d.inputPeak[1], static_cast<float>(rightTrim * peakIn[1]));
    EXPECT_EQ(d.outputPeak[0], peakOut[0]);
    EXPECT_EQ(d.outputPeak[1], peakOut[1]);
    EXPECT_LT(peakOut[1], core.coefficients().ceiling);  // the quiet channel is never clipped

    const std::size_t i = loudestLateFrame;
    const double rightGain = block[2 * i + 1] / (input[2 * i + 1] * rightTrim * makeup);
    EXPECT_LT(rightGain, 0.9);
    // The smallest gain also counts the clipped left channel.
    EXPECT_LT(d.minimumGain, rightGain);
}

TEST(Processor, SoftMinimumGainIncludesTheBlockEnd) {
    // A quiet tone under a low threshold: the main detector rises through the whole block
    // (the soft-knee detector stays below the knee), so the deepest reduction of the block
    // is at its end, and nothing is clipped. The per-frame gains come back from twice the
    // rate, and the meter must see those of the last frames too.
    auto core = preparedCore(44100, 1, 4096, {{Parameter::hardSoft, soft}, {Parameter::threshold, -2000}});
    auto block = sine(4096, 1, 0.05, 3000.0);
    core.process(block.data(), 4096);
    const auto& d = core.diagnostics();
    const auto& c = core.coefficients();
    ASSERT_LT(d.outputPeak[0], c.ceiling);
    ASSERT_EQ(ambrel::softKneeGain(d.softEnvelope, c), 1.0);
    const double atEnd = ambrel::mainGain(d.mainEnvelope, c);
    EXPECT_LT(atEnd, 0.6);
    EXPECT_LE(d.minimumGain, atEnd * 1.001);
}

TEST(Processor, MetersAccumulateUntilReset) {
    auto core = preparedCore(44100, 2, 512);
    auto loud = sine(512, 2, 1.0, 1000.0);
    core.process(loud.data(), 512);
    const auto afterLoud = core.diagnostics();
    auto quiet = sine(512, 2, 0.01, 1000.0);
    core.process(quiet.data(), 512);
    EXPECT_EQ(core.diagnostics().inputPeak, afterLoud.inputPeak);
    EXPECT_EQ(core.diagnostics().outputPeak, afterLoud.outputPeak);
    EXPECT_EQ(core.diagnostics().minimumGain, afterLoud.minimumGain);

    const double envelope = core.diagnostics().mainEnvelope;
    core.resetMeters();
    EXPECT_EQ(core.diagnostics().inputPeak[0], 0.0f);
    EXPECT_EQ(core.diagnostics().outputPeak[1], 0.0f);
    EXPECT_EQ(core.diagnostics().minimumGain, 1.0f);
    EXPECT_EQ(core.diagnostics().mainEnvelope, envelope);

    core.reset();
    EXPECT_EQ(core.diagnostics().mainEnvelope, 0.0);
}

struct ChangeCase {
    Parameter parameter;
    int value;
};

TEST(Processor, EveryParameterChangeRestartsTheDetectors) {
    const ChangeCase cases[] = {
        {Parameter::threshold, -300},    {Parameter::secondThreshold, -900}, {Parameter::release, 150},
        {Parameter::inputLeft, -10},     {Parameter::inputRight, -10},       {Parameter::inputGang, 0},
        {Parameter::outputCeiling, -50}, {Parameter::dither, 1},             {Parameter::legacySelector, 7},
        {Parameter::hardSoft, 0},  // rewriting a value counts as a change too
    };
    for (const auto& c : cases) {
        auto core = preparedCore(44100, 2, 512);
        auto loud = sine(512, 2, 1.0, 1000.0);
        core.process(loud.data(), 512);
        ASSERT_GT(core.diagnostics().mainEnvelope, 0.0);
        core.setRaw(c.parameter, c.value);
        float silence[2] = {0.0f, 0.0f};
        core.process(silence, 1);
        EXPECT_EQ(core.diagnostics().mainEnvelope, 0.0) << "parameter " << ambrel::index(c.parameter);
    }

    // Without a change the envelope only releases.
    auto core = preparedCore(44100, 2, 512);
    auto loud = sine(512, 2, 1.0, 1000.0);
    core.process(loud.data(), 512);
    const double before = core.diagnostics().mainEnvelope;
    float silence[2] = {0.0f, 0.0f};
    core.process(silence, 1);
    EXPECT_EQ(core.diagnostics().mainEnvelope, static_cast<double>(before * (1.0L - 0.0001841764560172L)));
}

TEST(Processor, ChangeZeroesBothEnvelopesInSoftMode) {
    auto core = preparedCore(44100, 2, 512, {{Parameter::hardSoft, soft}, {Parameter::release, 1}});
    auto loud = sine(512, 2, 1.0, 1000.0);
    core.process(loud.data(), 512);
    ASSERT_GT(core.diagnostics().softEnvelope, 0.0);
    ASSERT_GT(core.diagnostics().mainEnvelope, 0.0);
    // With attacks of 0 nothing can raise the restarted envelopes again.
    core.setRaw(Parameter::release, 100000);
    loud = sine(512, 2, 1.0, 1000.0, 44100.0, 512);
    core.process(loud.data(), 512);
    EXPECT_EQ(core.diagnostics().softEnvelope, 0.0);
    EXPECT_EQ(core.diagnostics().mainEnvelope, 0.0);
}

TEST(Processor, SoftModeDelaysByTheResamplerLatency) {
    // Below the knee and the main threshold SOFT mode is the input trim and a 2x round
    // trip through the legacy filters, 58 frames late at 44100 Hz. The trim must act
    // once, in the soft-knee stage.
    auto core = preparedCore(44100, 1, 2048,
                             {{Parameter::hardSoft, soft}, {Parameter::threshold, 0}, {Parameter::inputLeft, -600}});
    const double trim = core.coefficients().leftGain;
    const auto input = sine(2048, 1, 0.2, 1000.0);
    auto out = input;
    core.process(out.data(), 2048);
    for (std::size_t i = 200; i < 2048; ++i) {
        // The round trip's gain at 1 kHz is 1.0052; one frame off would miss by 0.014.
        EXPECT_NEAR(out[i], input[i - 58] * trim * 1.0052, 5e-4) << i;
    }
    EXPECT_EQ(core.diagnostics().minimumGain, 1.0f);
}

TEST(Processor, ResetKeepsResamplerHistory) {
    auto core = preparedCore(44100, 1, 512, {{Parameter::hardSoft, soft}});
    auto loud = sine(512, 1, 0.5, 1000.0);
    core.process(loud.data(), 512);
    core.setRaw(Parameter::threshold, -1000);
    core.reset();
    EXPECT_NEAR(core.coefficients().linearThreshold, std::pow(10.0, -0.5), 1e-15);
    EXPECT_EQ(core.diagnostics().mainEnvelope, 0.0);
    EXPECT_EQ(core.diagnostics().inputPeak[0], 0.0f);
    // The tail of the last block still comes out of the filters.
    std::vector<float> silence(64, 0.0f);
    core.process(silence.data(), 64);
    EXPECT_GT(core.diagnostics().outputPeak[0], 0.01f);
}

TEST(Processor, ClearedResamplersForgetEarlierAudio) {
    auto core = preparedCore(44100, 2, 512, {{Parameter::hardSoft, soft}});
    auto loud = sine(512, 2, 0.5, 1000.0);
    core.process(loud.data(), 512);
    core.reset();
    core.clearResamplerHistories();
    std::vector<float> silence(2 * 64, 0.0f);
    core.process(silence.data(), 64);
    EXPECT_EQ(silence, std::vector<float>(2 * 64, 0.0f));
    // Coefficients, parameters and the prepared state are untouched.
    EXPECT_TRUE(core.prepared());
    EXPECT_EQ(core.raw(Parameter::hardSoft), soft);
}

TEST(Processor, LegacyDitherWhenSwitchedOn) {
    auto core = preparedCore(44100, 2, 512, {{Parameter::dither, 0}});
    std::vector<float> block(1024, 0.0f);
    core.process(block.data(), 512);
    bool any = false;
    for (std::size_t i = 0; i < 512; ++i) {
        EXPECT_EQ(block[2 * i], block[2 * i + 1]);
        EXPECT_LE(std::fabs(block[2 * i]), 1.0f / 65536.0f);
        any = any || block[2 * i] != 0.0f;
    }
    EXPECT_TRUE(any);
    EXPECT_GT(core.diagnostics().outputPeak[0], 0.0f);  // the meters see the dither
    EXPECT_EQ(core.diagnostics().inputPeak[0], 0.0f);
}

TEST(Processor, MonoReadsOnlyTheLeftTrim) {
    auto core = preparedCore(44100, 1, 256, {{Parameter::inputLeft, -600}, {Parameter::inputRight, -3000}});
    std::vector<float> block(256, 0.5f);
    core.process(block.data(), 256);
    EXPECT_EQ(core.diagnostics().inputPeak[0], static_cast<float>(0.5 * core.coefficients().leftGain));
    EXPECT_EQ(core.diagnostics().inputPeak[1], 0.0f);
    EXPECT_EQ(core.diagnostics().outputPeak[1], 0.0f);
}

struct PcmCase {
    int threshold;
    int trim;
    std::int16_t in;
    std::int16_t out;
};

TEST(Processor, Pcm16TruncatesAndClamps) {
    const PcmCase cases[] = {
        {0, 0, 32767, 32767},      // exact round trip
        {0, 0, -32768, -32768},    // -1.0 stays -1.0
        {0, 0, 0, 0},
        {0, -602, 3, 1},           // 1.5001 truncates to 1, not 2
        {0, -602, -3, -1},         // -1.5001 truncates toward zero
        {0, -602, 32767, 16384},
        {-600, 0, 32767, 32767},   // +6 dB make-up clips at 1.0, which clamps to 32767
        {-600, 0, -32768, -32768},
    };
    for (const auto& c : cases) {
        auto core = preparedCore(44100, 2, 16,
                                 {staticEnvelopes,
                                  {Parameter::threshold, c.threshold},
                                  {Parameter::inputLeft, c.trim},
                                  {Parameter::inputRight, c.trim}});
        std::int16_t frame[2] = {c.in, c.in};
        core.processPcm16(frame, 1);
        EXPECT_EQ(frame[0], c.out) << c.in << " threshold " << c.threshold << " trim " << c.trim;
        EXPECT_EQ(frame[1], c.out);
    }
}

} // namespace
