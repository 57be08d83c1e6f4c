// The product's edit controller paired with its processor the way a host pairs them, over
// the host's data exchange service and over the message fallback, read through the
// module's exported telemetry reader.
#include "limiter_instance.h"

#include "ambrel/parameters.h"
#include "ambvst/plugin_ids.h"
#include "ambvst/state_stream.h"
#include "norvik/dsp/extras.h"
#include "norvik/dsp/telemetry.h"

#include "host/host_context.h"
#include "host/plugin_instance.h"
#include "host/process_buffers.h"

#include "public.sdk/source/common/memorystream.h"
#include "public.sdk/source/vst/vsteditcontroller.h"
#include "pluginterfaces/vst/vstspeaker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using moduletest::Planar;
using moduletest::product;

using ReadTelemetry = bool (*)(IEditController*, norvik::Telemetry*);

ReadTelemetry exportedReader() {
    const auto read = product().library().function<ReadTelemetry>("NorvikReadTelemetry");
    EXPECT_NE(read, nullptr) << "the module exports NorvikReadTelemetry";
    return read;
}

constexpr double rate = 48000.0;
constexpr int window = 1600;  // 1/30 s at 48000 Hz
constexpr int32 block = 400;  // four blocks to a window, so windows hold whole blocks

enum class Transport { hostService, messages };

// Processor and controller of the product, created, connected and synchronised by the host
// library, stereo at 48000 Hz.
class Paired {
public:
    explicit Paired(Transport transport)
        : host(norvikhost::HostContext::create({"Norvik Host", transport == Transport::hostService})) {
        std::string error;
        instance = norvikhost::PluginInstance::create(product(), ambvst::processorId(), *host, error);
        if (!instance) {
            ADD_FAILURE() << error;
            return;
        }
        SpeakerArrangement in = SpeakerArr::kStereo;
        SpeakerArrangement out = SpeakerArr::kStereo;
        EXPECT_EQ(instance->processor()->setBusArrangements(&in, 1, &out, 1), kResultOk);
        norvikhost::ProcessBuffers::Layout layout;
        layout.maxSamples = block;
        buffers = std::make_unique<norvikhost::ProcessBuffers>(layout);
    }

    void start() {
        ProcessSetup setup{kRealtime, kSample32, block, rate};
        ASSERT_EQ(instance->processor()->setupProcessing(setup), kResultOk);
        ASSERT_EQ(instance->setActive(true), kResultOk);
        ASSERT_EQ(instance->setProcessing(true), kResultOk);
    }

    void stop() {
        ASSERT_EQ(instance->setProcessing(false), kResultOk);
        ASSERT_EQ(instance->setActive(false), kResultOk);
    }

    // Runs the signal through in blocks and returns the output; the host loop runs after
    // every block.
    Planar run(const Planar& input) {
        const auto frames = static_cast<int32>(input.front().size());
        Planar output(2);
        for (int32 first = 0; first < frames; first += block) {
            EXPECT_TRUE(buffers->beginBlock(block));
            for (int32 c = 0; c < 2; ++c) {
                for (int32 k = 0; k < block; ++k) buffers->input32(0, c)[k] = static_cast<float>(input[c][first + k]);
            }
            EXPECT_EQ(instance->processor()->process(buffers->data()), kResultOk);
            for (int32 c = 0; c < 2; ++c) {
                const float* out = buffers->output32(0, c);
                output[c].insert(output[c].end(), out, out + block);
            }
            host->pump();
        }
        return output;
    }

    // Pumps the host loop until the controller holds a record of `frames` frames.
    bool awaitRecord(std::uint64_t frames) {
        return host->pumpUntil([&] { return newest().frames == frames; }, std::chrono::seconds(10));
    }

    norvik::Telemetry newest() {
        norvik::Telemetry record{};
        record.frames = ~std::uint64_t{0};
        exportedReader()(instance->controller(), &record);
        return record;
    }

    IPtr<norvikhost::HostContext> host;
    std::unique_ptr<norvikhost::PluginInstance> instance;
    std::unique_ptr<norvikhost::ProcessBuffers> buffers;
};

float peak(const std::vector<double>& samples, std::size_t first, std::size_t count) {
    float largest = 0.0f;
    for (std::size_t k = first; k < first + count; ++k) largest = std::max(largest, std::fabs(static_cast<float>(samples[k])));
    return largest;
}

class ControllerPairing : public ::testing::TestWithParam<Transport> {};

TEST_P(ControllerPairing, TheControllerHoldsTheNewestRecordOfTheAudio) {
    Paired paired(GetParam());
    ASSERT_TRUE(paired.instance);
    paired.start();
    const bool throughHost = GetParam() == Transport::hostService;
    ASSERT_EQ(paired.host->dataExchange().openQueueCount(), throughHost ? 1u : 0u) << "the transport in use";
    const Planar input = moduletest::noiseSignal(2, 3 * window, 0.25, 21);
    const Planar output = paired.run(input);
    ASSERT_TRUE(paired.awaitRecord(3 * window));

    const norvik::Telemetry record = paired.newest();
    EXPECT_EQ(record.sampleRate, rate);
    EXPECT_EQ(record.channels, 2u);
    const std::size_t first = 2 * window;  // the third window
    for (std::size_t c = 0; c < 2; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(record.inputPeak[c], peak(input[c], first, window));
        EXPECT_EQ(record.outputPeak[c], peak(output[c], first, window));
        EXPECT_GT(record.inputRms[c], 0.0f);
        EXPECT_GT(record.outputRms[c], 0.0f);
    }
    const std::size_t last = 3 * window - 1;
    for (std::size_t i = 0; i < norvik::telemetryWaveLength; ++i) {
        ASSERT_EQ(record.waveLeft[i], static_cast<float>(output[0][last - 1023 + i])) << i;
        ASSERT_EQ(record.waveRight[i], static_cast<float>(output[1][last - 1023 + i])) << i;
    }
}

TEST_P(ControllerPairing, DeactivationLeavesTheNeutralRecord) {
    Paired paired(GetParam());
    ASSERT_TRUE(paired.instance);
    paired.start();
    paired.run(moduletest::noiseSignal(2, window, 0.5, 3));
    ASSERT_TRUE(paired.awaitRecord(window));
    paired.stop();
    ASSERT_TRUE(paired.awaitRecord(0));
    const norvik::Telemetry neutral = norvik::neutralTelemetry();
    const norvik::Telemetry record = paired.newest();
    EXPECT_EQ(std::memcmp(&record, &neutral, sizeof record), 0);
    EXPECT_EQ(record.sampleRate, 48000.0);
    EXPECT_EQ(record.channels, 2u);
}

INSTANTIATE_TEST_SUITE_P(Transports, ControllerPairing, ::testing::Values(Transport::hostService, Transport::messages),
                         [](const auto& info) {
                             return info.param == Transport::hostService ? "HostService" : "Messages";
                         });

TEST(ControllerExport, RefusesMissingPointersAndForeignControllers) {
    const ReadTelemetry read = exportedReader();
    ASSERT_NE(read, nullptr);
    IPtr<IEditController> ours = product().create<IEditController>(ambvst::controllerId());
    ASSERT_TRUE(ours);
    norvik::Telemetry out{};
    out.frames = 99;
    EXPECT_FALSE(read(nullptr, &out));
    EXPECT_FALSE(read(ours, nullptr));
    auto foreign = owned(new EditController);
    EXPECT_FALSE(read(foreign, &out));
    EXPECT_EQ(out.frames, 99u);
    EXPECT_TRUE(read(ours, &out)) << "a controller of the module, straight from its factory";
    EXPECT_EQ(out.frames, 0u);
}

TEST(ControllerMirror, TheHostsStateCopyReachesEveryParameter) {
    Paired paired(Transport::hostService);
    ASSERT_TRUE(paired.instance);
    ambrel::RawParameters raw = ambrel::defaultRawParameters();
    raw[ambrel::index(ambrel::Parameter::threshold)] = -1234;
    raw[ambrel::index(ambrel::Parameter::hardSoft)] = 1;
    norvik::Extras extras = norvik::defaultExtras();
    extras[norvik::extra::uiScale] = 1.0;
    extras[norvik::extra::dynamicsOversampling] = 0.5;
    IPtr<MemoryStream> state = owned(new MemoryStream);
    ASSERT_TRUE(ambvst::writeState(state, raw, true));
    ASSERT_TRUE(ambvst::writeExtension(state, extras));
    state->seek(0, IBStream::kIBSeekSet, nullptr);
    ASSERT_EQ(paired.instance->component()->setState(state), kResultOk);
    ASSERT_EQ(paired.instance->syncControllerState(), kResultOk);

    IEditController* controller = paired.instance->controller();
    EXPECT_EQ(controller->getParamNormalized(0), ambrel::toNormalized(ambrel::Parameter::threshold, -1234));
    EXPECT_EQ(controller->getParamNormalized(7), 1.0);
    EXPECT_EQ(controller->getParamNormalized(ambvst::bypassId), 1.0);
    EXPECT_EQ(controller->getParamNormalized(331), 1.0);
    EXPECT_EQ(controller->getParamNormalized(332), 0.5);
    String128 text{};
    ASSERT_EQ(controller->getParamStringByValue(332, 0.5, text), kResultTrue);
    EXPECT_EQ(text[0], '2');
    EXPECT_EQ(text[1], 'x');
}

} // namespace
