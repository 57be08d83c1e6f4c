// Metering records travelling from the processor through the host's data exchange service.
#include "limiter_instance.h"

#include "ambvst/plugin_ids.h"
#include "ambrel/parameters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using moduletest::Instance;
using moduletest::Planar;

constexpr int window = 1600;  // 1/30 s at 48000 Hz

TEST(Telemetry, QueueOpensOnActivationAndClosesOnDeactivation) {
    Instance instance({48000.0, 2, kSample32, 480}, true);
    instance.start();
    const moduletest::TelemetrySink& sink = *instance.telemetry();
    ASSERT_EQ(sink.opened.size(), 1u);
    EXPECT_EQ(sink.opened[0].context, ambvst::telemetryContextId);
    EXPECT_EQ(sink.opened[0].blockSize, 8248u);
    ASSERT_EQ(instance.processor()->setProcessing(false), kResultOk);
    ASSERT_EQ(instance.component()->setActive(false), kResultOk);
    EXPECT_EQ(sink.closed, 1);
    ASSERT_EQ(instance.component()->setActive(true), kResultOk);
    ASSERT_EQ(instance.processor()->setProcessing(true), kResultOk);
    EXPECT_EQ(sink.opened.size(), 2u);
}

TEST(Telemetry, OneRecordPerWindowDescribingTheAudio) {
    for (const int32 channels : {1, 2}) {
        SCOPED_TRACE(testing::Message() << channels << " channels");
        Instance instance({48000.0, channels, kSample32, 480}, true);
        instance.start();
        const Planar input = moduletest::noiseSignal(channels, 3 * window, 0.25, 9);
        Planar output(static_cast<std::size_t>(channels));
        for (int first = 0; first < 3 * window; first += 480) {
            const Planar part = instance.run(moduletest::slice(input, first, 480));
            for (int c = 0; c < channels; ++c)
                output[c].insert(output[c].end(), part[c].begin(), part[c].end());
            instance.host().pump();
        }
        const auto& sink = *instance.telemetry();
        ASSERT_EQ(sink.records.size(), 3u);
        for (std::size_t r = 0; r < 3; ++r) {
            SCOPED_TRACE(testing::Message() << "record " << r);
            const norvik::Telemetry& record = sink.records[r];
            EXPECT_EQ(sink.contexts[r], ambvst::telemetryContextId);
            EXPECT_EQ(sink.sizes[r], 8248u);
            EXPECT_EQ(record.frames, (r + 1) * window);
            EXPECT_EQ(record.sampleRate, 48000.0);
            EXPECT_EQ(record.channels, static_cast<uint32>(channels));
            EXPECT_GT(record.inputPeak[0], 0.2f);
            EXPECT_LE(record.inputPeak[0], 0.25f);
            EXPECT_GT(record.inputRms[0], 0.0f);
            const std::size_t last = (r + 1) * window - 1;
            EXPECT_EQ(record.waveLeft[1023], static_cast<float>(output[0][last]));
            EXPECT_EQ(record.waveLeft[0], static_cast<float>(output[0][last - 1023]));
            if (channels == 2)
                EXPECT_EQ(record.waveRight[1023], static_cast<float>(output[1][last]));
            else
                EXPECT_EQ(record.waveRight[1023], 0.0f);
        }
    }
}

TEST(Telemetry, BypassKeepsRecordsComingWithoutAttenuation) {
    Instance instance({48000.0, 2, kSample32, 800}, true);
    instance.start();
    const Planar loud = moduletest::constantSignal(2, 800, 0.9);
    instance.run(loud, {{0, 0, ambrel::toNormalized(ambrel::Parameter::threshold, -2000)}});
    for (int i = 0; i < 3; ++i)
        instance.run(loud);
    instance.host().pump();
    auto& sink = *instance.telemetry();
    ASSERT_EQ(sink.records.size(), 2u);
    EXPECT_GT(sink.records.back().attenuation, 10.0f);

    instance.run(loud, {{ambvst::bypassId, 0, 1.0}});
    for (int i = 0; i < 3; ++i)
        instance.run(loud);
    instance.host().pump();
    ASSERT_EQ(sink.records.size(), 4u);
    EXPECT_EQ(sink.records.back().attenuation, 0.0f);
    EXPECT_GT(sink.records.back().inputPeak[0], 0.8f);
}

// With every block of the queue waiting for the host, completed windows are dropped and
// the audio is the same as when every record gets through.
TEST(Telemetry, FullQueueDropsRecordsNotAudio) {
    Instance starved({48000.0, 2, kSample32, 800}, true);
    Instance served({48000.0, 2, kSample32, 800}, true);
    starved.start();
    served.start();
    const Planar input = moduletest::noiseSignal(2, 800, 0.5, 2);
    for (int i = 0; i < 20; ++i) {  // ten windows
        EXPECT_EQ(starved.run(input), served.run(input));
        served.host().pump();
    }
    starved.host().pump();
    auto& sink = *starved.telemetry();
    ASSERT_EQ(sink.records.size(), 4u) << "the four blocks of the queue";
    EXPECT_EQ(served.telemetry()->records.size(), 10u);
    for (int i = 0; i < 4; ++i)
        starved.run(input);
    starved.host().pump();
    ASSERT_EQ(sink.records.size(), 6u) << "records flow again once blocks are free";
    EXPECT_EQ(sink.records.back().frames, 24u * 800);
}

} // namespace
