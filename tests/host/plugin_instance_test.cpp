// The probe module driven end to end through the host library, as a host drives a plug-in.
#include "probe_paths.h"

#include "host/host_context.h"
#include "host/module.h"
#include "host/plugin_instance.h"
#include "host/process_buffers.h"
#include "probe/probe_interfaces.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using norvik::probe::IReceiverState;
using norvikhost::HostContext;
using norvikhost::PluginInstance;
using norvikhost::ProcessBuffers;

// Loads the probe afresh for each test; most tests then call createInstance, start and
// processBlock in that order. A failed ASSERT in one of these helpers returns from the helper and
// marks the test as failed, but the test body carries on.
class PluginInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        module = norvikhost::Module::load(norvik::testing::probePath(), error);
        ASSERT_TRUE(module) << error;
    }

    // Creates the probe with a host whose data exchange service is on or off.
    void createInstance(bool dataExchange) {
        HostContext::Options options;
        options.dataExchange = dataExchange;
        host = HostContext::create(options);
        std::string error;
        instance = PluginInstance::create(*module, norvik::probe::processorId, *host, error);
        ASSERT_TRUE(instance) << error;
        // receiver holds its own reference to the controller, so what it recorded can still be
        // read after instance is destroyed.
        receiver = FUnknownPtr<IReceiverState>(instance->controller());
        ASSERT_TRUE(receiver);
    }

    // The order is the one VST 3 prescribes: setupProcessing is allowed only while the component
    // is inactive, and processing is switched on after activation. frames is the largest block
    // that may follow, not a fixed size.
    void start(int32 sampleSize, int32 frames) {
        ProcessSetup setup{kRealtime, sampleSize, frames, 48000.0};
        ASSERT_EQ(instance->processor()->setupProcessing(setup), kResultOk);
        ASSERT_EQ(instance->setActive(true), kResultOk);
        ASSERT_EQ(instance->setProcessing(true), kResultOk);
    }

    // Runs one block, which may be shorter than the buffers allow, as with 48 of 64 frames below.
    // beginBlock comes first and must accept the length before data is handed to the processor.
    void processBlock(ProcessBuffers& buffers, int32 frames) {
        ASSERT_TRUE(buffers.beginBlock(frames));
        ASSERT_EQ(instance->processor()->process(buffers.data()), kResultOk);
    }

    // Released in reverse: everything from the module goes before the module.
    std::unique_ptr<norvikhost::Module> module;
    IPtr<HostContext> host;
    std::unique_ptr<PluginInstance> instance;
    IPtr<IReceiverState> receiver;
};

TEST_F(PluginInstanceTest, SetsUpComponentAndControllerLikeAHost) {
    createInstance(true);
    EXPECT_EQ(instance->component()->getBusCount(kAudio, kInput), 1);
    EXPECT_EQ(instance->component()->getBusCount(kAudio, kOutput), 1);
    // The controller's gain starts at -1, so 1.0 proves that create passed the component's state
    // on and that it was readable.
    EXPECT_EQ(receiver->componentGain(), 1.0) << "the controller is given the component's state";
    EXPECT_EQ(instance->controller()->getParameterCount(), 2);
    // The instance has only been created; the data exchange test expects the queue after start.
    EXPECT_EQ(receiver->queuesOpened(), 0);
}

TEST_F(PluginInstanceTest, ProcessesBothSampleSizes) {
    for (const int32 sampleSize : {kSample32, kSample64}) {
        createInstance(true);
        start(sampleSize, 64);
        ProcessBuffers buffers({sampleSize, {2}, {2}, 64});
        for (int32 c = 0; c < 2; ++c) {
            for (int32 i = 0; i < 64; ++i) {
                // Channel and frame both enter the value, so swapped channels or shifted frames
                // are noticed. Channel 1 at frame 47 holds 0.94 and must come out as 0.47.
                const double value = (c + 1) * 0.01 * i;
                if (sampleSize == kSample64)
                    buffers.input64(0, c)[i] = value;
                else
                    buffers.input32(0, c)[i] = static_cast<float>(value);
            }
        }
        // Offset 0 makes the gain of 0.5 apply from the first frame, so one factor holds for the
        // whole block.
        buffers.inputChanges().add(norvik::probe::gainId, 0, 0.5);
        processBlock(buffers, 48);

        for (int32 c = 0; c < 2; ++c) {
            for (int32 i : {0, 1, 47}) {
                const double expected = (c + 1) * 0.01 * i * 0.5;
                const double actual = sampleSize == kSample64 ? buffers.output64(0, c)[i] : buffers.output32(0, c)[i];
                EXPECT_NEAR(actual, expected, 1e-6) << sampleSize << " channel " << c << " frame " << i;
            }
        }
        auto* reported = buffers.outputChanges().find(norvik::probe::blockCountId);
        ASSERT_NE(reported, nullptr);
        int32 offset = -1;
        ParamValue value = -1;
        ASSERT_EQ(reported->getPoint(0, offset, value), kResultTrue);
        // The count is reported at the last frame of the 48-frame block.
        EXPECT_EQ(offset, 47);
        // Parameter values are normalised to 0 to 1, so the first block is reported as 0.001 and
        // not as 1.
        EXPECT_DOUBLE_EQ(value, 0.001);
        // createInstance replaces host before instance, so without this reset the old instance
        // would still be alive when the fixture drops its reference to the old host.
        instance.reset();
        receiver = nullptr;
    }
}

TEST_F(PluginInstanceTest, DeliversDataExchangeBlocksThroughTheHostService) {
    createInstance(true);
    start(kSample32, 32);
    EXPECT_EQ(receiver->queuesOpened(), 1);
    EXPECT_EQ(receiver->lastUserContext(), norvik::probe::exchangeContext);
    EXPECT_EQ(receiver->lastBlockSize(), sizeof(norvik::probe::Report));

    ProcessBuffers buffers({kSample32, {2}, {2}, 32});
    // The gain is still 1.0, so the first output sample, which the report carries, equals this
    // input.
    buffers.input32(0, 0)[0] = 0.25f;
    for (int block = 0; block < 4; ++block)
        processBlock(buffers, 32);
    EXPECT_EQ(receiver->blocksReceived(), 0) << "blocks arrive only from the host's main loop";

    // The queue holds three blocks; the fourth found none free and was not sent.
    EXPECT_EQ(host->pump(), 3u);
    EXPECT_EQ(receiver->blocksReceived(), 3);
    EXPECT_EQ(receiver->lastReport().sequence, 3u);
    EXPECT_FLOAT_EQ(receiver->lastReport().firstSample, 0.25f);

    processBlock(buffers, 32);
    EXPECT_EQ(host->pump(), 1u);
    // The sequence counts processed blocks, including the fourth, which was not sent. The report
    // after 3 is therefore 5, although only four blocks have arrived.
    EXPECT_EQ(receiver->lastReport().sequence, 5u);

    // This block is sent but not pumped, so deactivation has to deliver it: 3 + 1 + 1 gives the 5
    // expected below.
    processBlock(buffers, 32);
    ASSERT_EQ(instance->setActive(false), kResultOk);
    EXPECT_EQ(receiver->blocksReceived(), 5) << "closing delivers what was already sent";
    EXPECT_EQ(receiver->queuesClosed(), 1);
    EXPECT_EQ(host->dataExchange().openQueueCount(), 0u);
}

TEST_F(PluginInstanceTest, FallsBackToMessagesWithoutTheHostService) {
    createInstance(false);
    start(kSample32, 32);
    EXPECT_EQ(receiver->queuesOpened(), 1) << "the queue-opened message reaches the controller";

    ProcessBuffers buffers({kSample32, {2}, {2}, 32});
    buffers.input32(0, 0)[0] = -0.5f;
    processBlock(buffers, 32);
    processBlock(buffers, 32);
    // Waits for a condition and not for a number of pumped blocks, since here the reports arrive
    // as messages. Ten seconds is the upper limit before the test fails.
    ASSERT_TRUE(host->pumpUntil([&] { return receiver->blocksReceived() >= 2; }, std::chrono::seconds(10)));
    EXPECT_EQ(receiver->lastReport().sequence, 2u);
    EXPECT_FLOAT_EQ(receiver->lastReport().firstSample, -0.5f);
    EXPECT_EQ(receiver->lastUserContext(), norvik::probe::exchangeContext);

    ASSERT_EQ(instance->setActive(false), kResultOk);
    EXPECT_EQ(receiver->queuesClosed(), 1);
}

TEST_F(PluginInstanceTest, TearDownStopsAndDeactivatesBeforeDisconnecting) {
    createInstance(true);
    start(kSample32, 32);
    // The instance is still active and processing here, so its destructor has to stop it. The
    // closed queue shows that this happened while the controller could still be told.
    instance.reset();
    EXPECT_EQ(receiver->queuesClosed(), 1);
    EXPECT_EQ(host->dataExchange().openQueueCount(), 0u);
}

TEST_F(PluginInstanceTest, RefusesAClassThatIsNoComponent) {
    // The context is created directly because createInstance asserts success. The first id below
    // belongs to a class without the component interface, the second to no class at all.
    host = HostContext::create();
    std::string error;
    EXPECT_FALSE(PluginInstance::create(*module, norvik::probe::controllerId, *host, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(PluginInstance::create(*module, FUID(1, 2, 3, 4), *host, error));
}

} // namespace
