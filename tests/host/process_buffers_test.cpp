#include "host/process_buffers.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using norvikhost::ProcessBuffers;

TEST(ProcessBuffers, WiresProcessDataForEachSampleSize) {
    for (const int32 size : {kSample32, kSample64}) {
        ProcessBuffers buffers({size, {2, 1}, {2}, 16, kOffline});
        ProcessData& data = buffers.data();
        EXPECT_EQ(data.symbolicSampleSize, size);
        EXPECT_EQ(data.processMode, kOffline);
        ASSERT_EQ(data.numInputs, 2);
        ASSERT_EQ(data.numOutputs, 1);
        EXPECT_EQ(data.inputs[0].numChannels, 2);
        EXPECT_EQ(data.inputs[1].numChannels, 1);
        EXPECT_EQ(data.outputs[0].numChannels, 2);
        EXPECT_EQ(data.inputParameterChanges, &buffers.inputChanges());
        EXPECT_EQ(data.outputParameterChanges, &buffers.outputChanges());
        EXPECT_EQ(data.processContext, &buffers.context());

        // Every channel has its own maxSamples samples, reachable through ProcessData.
        std::set<void*> channels;
        const bool wide = size == kSample64;
        const struct {
            int32 bus;
            int32 channel;
            bool output;
        } places[] = {{0, 0, false}, {0, 1, false}, {1, 0, false}, {0, 0, true}, {0, 1, true}};
        for (const auto& [bus, channel, output] : places) {
            void* samples = wide ? static_cast<void*>(output ? buffers.output64(bus, channel)
                                                             : buffers.input64(bus, channel))
                                 : static_cast<void*>(output ? buffers.output32(bus, channel)
                                                             : buffers.input32(bus, channel));
            ASSERT_NE(samples, nullptr);
            const AudioBusBuffers& buses = (output ? data.outputs : data.inputs)[bus];
            EXPECT_EQ(samples, wide ? static_cast<void*>(buses.channelBuffers64[channel])
                                    : static_cast<void*>(buses.channelBuffers32[channel]));
            channels.insert(samples);
            if (wide)
                static_cast<Sample64*>(samples)[15] = 1.0;
            else
                static_cast<Sample32*>(samples)[15] = 1.0f;
        }
        EXPECT_EQ(channels.size(), 5u);

        EXPECT_EQ(wide ? static_cast<void*>(buffers.input32(0, 0)) : static_cast<void*>(buffers.input64(0, 0)),
                  nullptr)
            << "the other sample size has no buffers";
        EXPECT_EQ(buffers.input32(1, 1), nullptr);
        EXPECT_EQ(buffers.output32(1, 0), nullptr);
        EXPECT_EQ(buffers.input32(-1, 0), nullptr);
    }
}

TEST(ProcessBuffers, BeginBlockChecksTheFrameCountAndResetsOutputs) {
    ProcessBuffers buffers({kSample32, {2}, {2}, 64});
    EXPECT_TRUE(buffers.beginBlock(64));
    EXPECT_EQ(buffers.data().numSamples, 64);
    for (int32 frames : {-1, 65}) {
        EXPECT_FALSE(buffers.beginBlock(frames));
        EXPECT_EQ(buffers.data().numSamples, 64);
    }

    buffers.data().outputs[0].silenceFlags = 3;
    buffers.outputChanges().add(7, 0, 1.0);
    buffers.inputChanges().add(8, 0, 1.0);
    EXPECT_TRUE(buffers.beginBlock(0));
    EXPECT_EQ(buffers.data().outputs[0].silenceFlags, 0u);
    EXPECT_EQ(buffers.outputChanges().getParameterCount(), 0);
    EXPECT_EQ(buffers.inputChanges().getParameterCount(), 1) << "input changes belong to the caller";
}

TEST(ProcessBuffers, ClearAudioZeroesEverySample) {
    ProcessBuffers buffers({kSample64, {1}, {1}, 8});
    buffers.input64(0, 0)[3] = 0.5;
    buffers.output64(0, 0)[7] = -0.5;
    buffers.clearAudio();
    EXPECT_EQ(buffers.input64(0, 0)[3], 0.0);
    EXPECT_EQ(buffers.output64(0, 0)[7], 0.0);
}

TEST(ProcessBuffers, UnknownSampleSizeMeans32Bit) {
    ProcessBuffers buffers({5, {1}, {1}, 8});
    EXPECT_EQ(buffers.data().symbolicSampleSize, kSample32);
    EXPECT_NE(buffers.input32(0, 0), nullptr);
}

} // namespace
