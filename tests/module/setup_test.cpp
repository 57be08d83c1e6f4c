// Everything a host calls around processing: buses, sample sizes, set-up, activation,
// latency and tail.
#include "limiter_instance.h"
#include "state_bytes.h"

#include "ambvst/plugin_ids.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/vstspeaker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using moduletest::Instance;
using moduletest::Setup;

constexpr int factorIndex = 21;  // "Dynamics oversampling"

TEST(Buses, OneStereoInputAndOutputAfterInitialize) {
    Instance instance;
    IComponent* component = instance.component();
    ASSERT_EQ(component->getBusCount(kAudio, kInput), 1);
    ASSERT_EQ(component->getBusCount(kAudio, kOutput), 1);
    EXPECT_EQ(component->getBusCount(kEvent, kInput), 0);
    for (const BusDirection direction : {kInput, kOutput}) {
        BusInfo info{};
        ASSERT_EQ(component->getBusInfo(kAudio, direction, 0, info), kResultOk);
        EXPECT_EQ(info.busType, kMain);
        EXPECT_EQ(info.flags, static_cast<uint32>(BusInfo::kDefaultActive));
        EXPECT_EQ(info.channelCount, 2);
        const std::u16string name(reinterpret_cast<const char16_t*>(info.name));
        EXPECT_EQ(name, direction == kInput ? u"Input" : u"Output");
    }
}

TEST(Buses, NegotiationAcceptsOnlyMatchingMonoOrStereo) {
    struct Case {
        const char* what;
        std::vector<SpeakerArrangement> inputs;
        std::vector<SpeakerArrangement> outputs;
        tresult expected;
    };
    const Case cases[] = {
        {"stereo to stereo", {SpeakerArr::kStereo}, {SpeakerArr::kStereo}, kResultTrue},
        {"mono to mono", {SpeakerArr::kMono}, {SpeakerArr::kMono}, kResultTrue},
        {"mono to stereo", {SpeakerArr::kMono}, {SpeakerArr::kStereo}, kResultFalse},
        {"stereo to mono", {SpeakerArr::kStereo}, {SpeakerArr::kMono}, kResultFalse},
        {"two inputs", {SpeakerArr::kStereo, SpeakerArr::kStereo}, {SpeakerArr::kStereo}, kResultFalse},
        {"two outputs", {SpeakerArr::kStereo}, {SpeakerArr::kStereo, SpeakerArr::kStereo}, kResultFalse},
        {"5.1", {SpeakerArr::k51}, {SpeakerArr::k51}, kResultFalse},
        {"left and centre", {kSpeakerL | kSpeakerC}, {kSpeakerL | kSpeakerC}, kResultFalse},
        {"no input", {}, {SpeakerArr::kStereo}, kResultFalse},
        {"nothing", {}, {}, kResultFalse},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Instance instance;  // stereo
        std::vector<SpeakerArrangement> in = c.inputs;
        std::vector<SpeakerArrangement> out = c.outputs;
        EXPECT_EQ(instance.processor()->setBusArrangements(in.empty() ? nullptr : in.data(),
                                                           static_cast<int32>(in.size()),
                                                           out.empty() ? nullptr : out.data(),
                                                           static_cast<int32>(out.size())),
                  c.expected);
        const SpeakerArrangement kept = c.expected == kResultTrue ? c.inputs.front() : SpeakerArr::kStereo;
        for (const BusDirection direction : {kInput, kOutput}) {
            SpeakerArrangement now = 0;
            ASSERT_EQ(instance.processor()->getBusArrangement(direction, 0, now), kResultTrue);
            EXPECT_EQ(now, kept);
        }
    }
}

TEST(Buses, ChangingTheChannelCountNeedsPreparationAgain) {
    Instance instance;  // stereo, set up and running
    instance.start();
    ASSERT_EQ(instance.processor()->setProcessing(false), kResultOk);
    ASSERT_EQ(instance.component()->setActive(false), kResultOk);

    SpeakerArrangement mono = SpeakerArr::kMono;
    SpeakerArrangement monoOut = mono;
    ASSERT_EQ(instance.processor()->setBusArrangements(&mono, 1, &monoOut, 1), kResultTrue);
    norvikhost::ProcessBuffers::Layout layout;
    layout.inputs = {1};
    layout.outputs = {1};
    layout.maxSamples = 64;
    norvikhost::ProcessBuffers buffers(layout);
    buffers.beginBlock(64);
    buffers.output32(0, 0)[0] = 7.0f;
    EXPECT_EQ(instance.processor()->process(buffers.data()), kResultFalse) << "not prepared for mono";
    EXPECT_EQ(buffers.output32(0, 0)[0], 7.0f) << "the output is left alone";

    ASSERT_EQ(instance.component()->setActive(true), kResultOk) << "activation prepares with the stored set-up";
    ASSERT_EQ(instance.processor()->setProcessing(true), kResultOk);
    buffers.input32(0, 0)[3] = 0.25f;
    EXPECT_EQ(instance.processor()->process(buffers.data()), kResultOk);
    ASSERT_EQ(instance.component()->setActive(false), kResultOk);
}

TEST(SampleSizes, ThirtyTwoAndSixtyFourBitOnly) {
    Instance instance;
    EXPECT_EQ(instance.processor()->canProcessSampleSize(kSample32), kResultTrue);
    EXPECT_EQ(instance.processor()->canProcessSampleSize(kSample64), kResultTrue);
    EXPECT_EQ(instance.processor()->canProcessSampleSize(2), kResultFalse);
    ProcessSetup setup{kRealtime, 2, 512, 48000.0};
    EXPECT_EQ(instance.processor()->setupProcessing(setup), kResultFalse);
}

TEST(SetupLimits, RatesAndBlockSizesAtTheEdges) {
    struct Case {
        double rate;
        int32 block;
        tresult expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {8000.0, 512, kResultOk},
        {384000.0, 512, kResultOk},
        {std::nextafter(8000.0, 0.0), 512, kInvalidArgument},
        {7999.0, 512, kInvalidArgument},
        {std::nextafter(384000.0, 1e9), 512, kInvalidArgument},
        {384001.0, 512, kInvalidArgument},
        {nan, 512, kInvalidArgument},
        {infinity, 512, kInvalidArgument},
        {0.0, 512, kInvalidArgument},
        {44100.0, 1, kResultOk},
        {44100.0, 1048576, kResultOk},
        {44100.0, 0, kInvalidArgument},
        {44100.0, -1, kInvalidArgument},
        {44100.0, 1048577, kInvalidArgument},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, blocks of " << c.block);
        for (const int32 sampleSize : {kSample32, kSample64}) {
            Instance instance;
            ProcessSetup setup{kRealtime, sampleSize, c.block, c.rate};
            EXPECT_EQ(instance.processor()->setupProcessing(setup), c.expected);
        }
    }
}

// A refused set-up leaves the previous one in force: processing goes on at the old rate.
TEST(SetupLimits, RefusedSetupKeepsThePreviousPreparation) {
    Instance instance({48000.0, 2, kSample32, 256});
    instance.start();
    ProcessSetup bad{kRealtime, kSample32, 256, 500000.0};
    EXPECT_EQ(instance.processor()->setupProcessing(bad), kInvalidArgument);
    instance.run(moduletest::constantSignal(2, 256, 0.1));
    ASSERT_EQ(instance.lastResult, kResultOk);
    bool reported = false;
    for (const moduletest::Point& p : instance.outputs) {
        if (p.id == ambvst::formatRate) {
            EXPECT_DOUBLE_EQ(p.value, 48000.0 / 384000.0);
            reported = true;
        }
    }
    EXPECT_TRUE(reported);
}

// The stored "Dynamics oversampling" value always names the factor the rate allows: after
// a set-up, after a state is taken over and after automation.
TEST(FactorResolution, HighRatesLowerTheStoredFactor) {
    struct Case {
        double rate;
        double requested;
        double stored;
    };
    const Case cases[] = {
        {96000.0, 1.0, 1.0}, {192000.0, 1.0, 0.5}, {192000.0, 0.5, 0.5}, {384000.0, 1.0, 0.0},
        {384000.0, 0.5, 0.0}, {176400.0, 1.0, 0.5}, {44100.0, 1.0, 1.0},
    };
    const moduletest::Planar quiet = moduletest::constantSignal(2, 64, 0.0);
    const auto storedFactor = [](Instance& instance) {
        const auto state = moduletest::parseState(instance.state());
        return state ? state->extras[factorIndex] : -1.0;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, requested " << c.requested);
        // Chosen at 44100 Hz, which allows every factor, then set up at the rate.
        Instance instance({44100.0, 2, kSample32, 512});
        instance.start();
        instance.run(quiet, {{332, 10, c.requested}});
        ASSERT_EQ(storedFactor(instance), c.requested);
        ASSERT_EQ(instance.processor()->setProcessing(false), kResultOk);
        ASSERT_EQ(instance.component()->setActive(false), kResultOk);
        ProcessSetup setup{kRealtime, kSample32, 512, c.rate};
        ASSERT_EQ(instance.processor()->setupProcessing(setup), kResultOk);
        EXPECT_EQ(storedFactor(instance), c.stored) << "after the set-up";
        ASSERT_EQ(instance.component()->setActive(true), kResultOk);
        ASSERT_EQ(instance.processor()->setProcessing(true), kResultOk);

        norvik::Extras extras = norvik::defaultExtras();
        extras[factorIndex] = c.requested;
        ASSERT_EQ(instance.setState(moduletest::processorState(ambrel::defaultRawParameters(), false, extras)),
                  kResultOk);
        instance.run(quiet);
        EXPECT_EQ(storedFactor(instance), c.stored) << "after the state is taken over";

        instance.run(quiet, {{332, 10, 0.0}});
        instance.run(quiet, {{332, 10, c.requested}});
        EXPECT_EQ(storedFactor(instance), c.stored) << "after automation";
    }
}

// Every path is padded to the slowest one, so the latency does not depend on the factor
// or on HARD or SOFT, and an impulse comes out centred on it.
TEST(Latency, SameAtEveryFactorAndMode) {
    struct Case {
        double rate;
        uint32 latency;
    };
    const Case cases[] = {{44100.0, 73}, {48000.0, 78}, {96000.0, 142}, {192000.0, 269}};
    for (const Case& c : cases) {
        for (const double factor : {0.0, 0.5, 1.0}) {
            for (const int soft : {0, 1}) {
                SCOPED_TRACE(testing::Message() << c.rate << " Hz, factor value " << factor << ", soft " << soft);
                norvik::Extras extras = norvik::defaultExtras();
                extras[factorIndex] = factor;
                ambrel::RawParameters raw = ambrel::defaultRawParameters();
                raw[ambrel::index(ambrel::Parameter::hardSoft)] = soft;
                Instance instance({c.rate, 1, kSample32, 1024});
                ASSERT_EQ(instance.setState(moduletest::processorState(raw, false, extras)), kResultOk);
                instance.start();
                EXPECT_EQ(instance.processor()->getLatencySamples(), c.latency);

                moduletest::Planar impulse = moduletest::constantSignal(1, 1024, 0.0);
                impulse[0][100] = 0.25;
                const moduletest::Planar out = instance.run(impulse);
                double weight = 0.0;
                double moment = 0.0;
                for (std::size_t k = 0; k < out[0].size(); ++k) {
                    weight += std::fabs(out[0][k]);
                    moment += std::fabs(out[0][k]) * static_cast<double>(k);
                }
                ASSERT_GT(weight, 0.0);
                // The SOFT paths' own delays are rounded up to whole frames, so their
                // centre may sit up to two frames early.
                EXPECT_NEAR(moment / weight, 100.0 + c.latency, 2.0);
            }
        }
    }
}

TEST(Tail, InfiniteWithDitherElseLatencyOrTwentySecondsOfEq) {
    Instance instance({48000.0, 2, kSample32, 256});
    instance.start();
    const uint32 latency = instance.processor()->getLatencySamples();
    const moduletest::Planar quiet = moduletest::constantSignal(2, 64, 0.0);
    EXPECT_EQ(instance.processor()->getTailSamples(), 2 * latency + 4) << "dither off, EQ flat";

    instance.run(quiet, {{8, 0, 0.0}});  // "Dither YES / NO": YES
    EXPECT_EQ(instance.processor()->getTailSamples(), kInfiniteTail);
    instance.run(quiet, {{8, 0, 1.0}});
    EXPECT_EQ(instance.processor()->getTailSamples(), 2 * latency + 4);

    instance.run(quiet, {{345, 0, 0.75}});  // "MID LOW MID Gain" away from 0 dB
    EXPECT_EQ(instance.processor()->getTailSamples(), 48000u * 20);
    instance.run(quiet, {{345, 0, 0.5}});
    EXPECT_EQ(instance.processor()->getTailSamples(), 48000u * 20) << "kept until the next set-up";

    ProcessSetup setup{kRealtime, kSample32, 256, 48000.0};
    ASSERT_EQ(instance.processor()->setProcessing(false), kResultOk);
    ASSERT_EQ(instance.component()->setActive(false), kResultOk);
    ASSERT_EQ(instance.processor()->setupProcessing(setup), kResultOk);
    EXPECT_EQ(instance.processor()->getTailSamples(), 2 * latency + 4);
    ASSERT_EQ(instance.component()->setActive(true), kResultOk);
    ASSERT_EQ(instance.processor()->setProcessing(true), kResultOk);
}

} // namespace
