#include "ambrel/processor.h"

#include "processor_fixture.h"
#include "support/throws_with.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <vector>

namespace {

using ambrel::Parameter;
using ambrel::Processor;
using ambrel::testing::preparedCore;
using ambrel::testing::sine;
using norvik::testing::throwsWith;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr const char* rateMessage = "supported reconstruction rates: 8000..384000 Hz";

struct PrepareCase {
    double rate;
    unsigned channels;
    std::uint64_t frames;
    const char* message;  // nullptr: accepted
};

TEST(ProcessorErrors, PrepareChecksInOrder) {
    const PrepareCase cases[] = {
        {44100, 3, 512, "channels"},
        {7999, 3, 0, "channels"},  // channels before frames and rate
        {44100, 0, 512, "channels"},
        {7999, 2, 0, "maximum frames"},  // frames before rate
        {44100, 2, 1048577, "maximum frames"},
        {7999, 2, 512, rateMessage},
        {384001, 1, 512, rateMessage},
        {nan, 1, 512, rateMessage},
        {std::numeric_limits<double>::infinity(), 1, 512, rateMessage},
        {8000, 1, 1, nullptr},
        {384000, 2, 1048576, nullptr},
    };
    for (const auto& c : cases) {
        Processor core;
        if (c.message == nullptr) {
            EXPECT_NO_THROW(core.prepare(c.rate, c.channels, c.frames)) << c.rate;
            EXPECT_TRUE(core.prepared());
        } else {
            EXPECT_TRUE(throwsWith<std::invalid_argument>([&] { core.prepare(c.rate, c.channels, c.frames); },
                                                          c.message))
                << c.rate << " Hz, " << c.channels << " channels, " << c.frames << " frames";
            EXPECT_FALSE(core.prepared());
        }
    }
}

TEST(ProcessorErrors, FailedPrepareKeepsThePreparedState) {
    auto core = preparedCore(48000, 1, 256, {{Parameter::threshold, -900}});
    auto reference = preparedCore(48000, 1, 256, {{Parameter::threshold, -900}});
    EXPECT_THROW(core.prepare(7999, 2, 512), std::invalid_argument);
    EXPECT_THROW(core.prepare(44100, 2, 0), std::invalid_argument);
    EXPECT_EQ(core.sampleRate(), 48000.0);
    EXPECT_EQ(core.channels(), 1u);
    EXPECT_EQ(core.maximumFrames(), 256u);
    auto a = sine(256, 1, 0.9, 300.0, 48000.0);
    auto b = a;
    core.process(a.data(), 256);
    reference.process(b.data(), 256);
    EXPECT_EQ(a, b);
}

enum class Failure { none, logic, length, argument };

struct ProcessCase {
    const char* name;
    bool prepare;
    bool nullBuffer;
    std::uint64_t frames;
    float poison;  // written into the block's last sample unless 0
    Failure failure;
    const char* message;
};

TEST(ProcessorErrors, ProcessChecksInOrder) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float fnan = std::numeric_limits<float>::quiet_NaN();
    const ProcessCase cases[] = {
        {"unprepared, no frames", false, true, 0, 0.0f, Failure::logic, "prepare must be called"},
        {"no frames, no buffer", true, true, 0, 0.0f, Failure::none, ""},
        {"no buffer", true, true, 1, 0.0f, Failure::argument, "null audio"},
        {"no buffer beats capacity", true, true, 513, 0.0f, Failure::argument, "null audio"},
        {"capacity", true, false, 513, 0.0f, Failure::length, "audio block exceeds prepared capacity"},
        {"capacity beats NaN", true, false, 513, fnan, Failure::length, "audio block exceeds prepared capacity"},
        {"NaN", true, false, 512, fnan, Failure::argument, "finite audio required"},
        {"infinity", true, false, 1, -inf, Failure::argument, "finite audio required"},
    };
    for (const auto& c : cases) {
        Processor core;
        if (c.prepare) {
            core.prepare(44100, 2, 512);
        }
        std::vector<float> buffer(2 * 513, 0.25f);
        if (c.frames > 0 && c.poison != 0.0f) {
            buffer[2 * c.frames - 1] = c.poison;
        }
        float* data = c.nullBuffer ? nullptr : buffer.data();
        const auto call = [&] { core.process(data, c.frames); };
        switch (c.failure) {
        case Failure::none:
            EXPECT_NO_THROW(call()) << c.name;
            break;
        case Failure::logic:
            EXPECT_TRUE(throwsWith<std::logic_error>(call, c.message)) << c.name;
            break;
        case Failure::length:
            EXPECT_TRUE(throwsWith<std::length_error>(call, c.message)) << c.name;
            break;
        case Failure::argument:
            EXPECT_TRUE(throwsWith<std::invalid_argument>(call, c.message)) << c.name;
            break;
        }
    }
}

TEST(ProcessorErrors, NonFiniteBlockChangesNothing) {
    for (int mode : {0, 1}) {
        auto core = preparedCore(44100, 2, 512, {{Parameter::hardSoft, mode}, {Parameter::dither, 0}});
        auto loud = sine(512, 2, 1.0, 1000.0);
        core.process(loud.data(), 512);
        const auto before = core.diagnostics();
        const double threshold = core.coefficients().linearThreshold;
        core.setRaw(Parameter::threshold, -1500);  // pending until a block runs

        auto poisoned = sine(512, 2, 1.0, 1000.0, 44100.0, 512);
        poisoned[777] = static_cast<float>(nan);
        const auto copy = poisoned;
        EXPECT_TRUE(throwsWith<std::invalid_argument>([&] { core.process(poisoned.data(), 512); },
                                                      "finite audio required"));
        const auto& after = core.diagnostics();
        EXPECT_EQ(after.softEnvelope, before.softEnvelope);
        EXPECT_EQ(after.mainEnvelope, before.mainEnvelope);
        EXPECT_EQ(after.inputPeak, before.inputPeak);
        EXPECT_EQ(after.outputPeak, before.outputPeak);
        EXPECT_EQ(after.minimumGain, before.minimumGain);
        EXPECT_EQ(core.coefficients().linearThreshold, threshold);
        for (std::size_t i = 0; i < copy.size(); ++i) {
            if (i != 777) {
                ASSERT_EQ(poisoned[i], copy[i]) << i;
            }
        }

        // Resampler histories and dither state did not move either: the next block comes
        // out exactly as from a twin that never saw the bad block.
        auto twin = preparedCore(44100, 2, 512, {{Parameter::hardSoft, mode}, {Parameter::dither, 0}});
        auto twinLoud = sine(512, 2, 1.0, 1000.0);
        twin.process(twinLoud.data(), 512);
        twin.setRaw(Parameter::threshold, -1500);
        auto next = sine(512, 2, 0.7, 1200.0, 44100.0, 512);
        auto twinNext = next;
        core.process(next.data(), 512);
        twin.process(twinNext.data(), 512);
        EXPECT_EQ(next, twinNext) << (mode == 1 ? "SOFT" : "HARD");
    }
}

TEST(ProcessorErrors, ParameterAccess) {
    Processor core;
    const auto bad = static_cast<Parameter>(10);
    EXPECT_TRUE(throwsWith<std::out_of_range>([&] { core.setRaw(bad, 0); }, "parameter ID"));
    EXPECT_TRUE(throwsWith<std::out_of_range>([&] { (void)core.raw(bad); }, "parameter ID"));
    EXPECT_TRUE(throwsWith<std::out_of_range>([&] { core.setNormalized(bad, 0.5); }, "parameter ID"));
    EXPECT_TRUE(throwsWith<std::invalid_argument>([&] { core.setNormalized(bad, nan); },
                                                  "nonfinite normalized value"));
    EXPECT_TRUE(throwsWith<std::invalid_argument>([&] { core.setNormalized(Parameter::release, nan); },
                                                  "nonfinite normalized value"));
    EXPECT_EQ(core.parameters(), ambrel::defaultRawParameters());

    core.setRaw(Parameter::threshold, 500);
    EXPECT_EQ(core.raw(Parameter::threshold), 0);
    core.setRaw(Parameter::release, -5);
    EXPECT_EQ(core.raw(Parameter::release), 1);
    core.setRaw(Parameter::legacySelector, 99);
    EXPECT_EQ(core.raw(Parameter::legacySelector), 11);
    core.setNormalized(Parameter::release, 0.5);
    EXPECT_EQ(core.raw(Parameter::release), 3066);
    core.setNormalized(Parameter::hardSoft, 7.0);  // clamped to 1 before mapping
    EXPECT_EQ(core.raw(Parameter::hardSoft), 1);
}

TEST(ProcessorErrors, Pcm16ChecksInOrder) {
    Processor unprepared;
    std::int16_t samples[2 * 17] = {};
    EXPECT_TRUE(throwsWith<std::logic_error>([&] { unprepared.processPcm16(nullptr, 0); },
                                             "prepare must be called"));
    auto core = preparedCore(44100, 2, 16);
    EXPECT_NO_THROW(core.processPcm16(nullptr, 0));
    EXPECT_TRUE(throwsWith<std::invalid_argument>([&] { core.processPcm16(nullptr, 17); }, "null audio"));
    EXPECT_TRUE(throwsWith<std::length_error>([&] { core.processPcm16(samples, 17); },
                                              "PCM block exceeds prepared capacity"));
    EXPECT_NO_THROW(core.processPcm16(samples, 16));
}

} // namespace
