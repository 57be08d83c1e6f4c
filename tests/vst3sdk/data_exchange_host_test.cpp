// DataExchangeHandler when the host offers its data exchange service.
#include "fake_exchange_host.h"
#include "recording_connection.h"
#include "timer_driver.h"

#include "public.sdk/source/vst/utility/dataexchange.h"
#include "support/allocation_counter.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using norvik::testing::FakeExchangeHost;

class DataExchangeThroughHost : public ::testing::Test {
protected:
    DataExchangeThroughHost()
        : processor(owned(new AudioEffect)),
          handler(std::make_unique<DataExchangeHandler>(processor, [this](auto& config, const ProcessSetup& setup) {
              seenRate = setup.sampleRate;
              config = wanted;
              return accept;
          })) {
        handler->onConnect(&peer, host.context());
    }

    void activate() { handler->onActivate(setup); }

    FakeExchangeHost host;
    norvik::testing::RecordingConnection peer;
    IPtr<AudioEffect> processor;
    DataExchangeHandler::Config wanted{100, 3, 64, 42};
    bool accept = true;
    double seenRate = 0;
    ProcessSetup setup{kRealtime, kSample32, 256, 48000.0};
    std::unique_ptr<DataExchangeHandler> handler;
};

TEST_F(DataExchangeThroughHost, ActivationOpensTheConfiguredQueue) {
    activate();
    EXPECT_EQ(seenRate, 48000.0);
    ASSERT_EQ(host.opened.size(), 1u);
    const auto& queue = host.opened[0];
    EXPECT_EQ(queue.processor, static_cast<IAudioProcessor*>(processor.get()));
    EXPECT_EQ(queue.blockSize, 100u);
    EXPECT_EQ(queue.numBlocks, 3u);
    EXPECT_EQ(queue.alignment, 64u);
    EXPECT_EQ(queue.userContextID, 42u);
    EXPECT_TRUE(peer.messages.empty()) << "the host path sends no messages";
}

TEST_F(DataExchangeThroughHost, DeclinedConfigurationOpensNothing) {
    accept = false;
    activate();
    EXPECT_TRUE(host.opened.empty());
    EXPECT_EQ(handler->getCurrentOrNewBlock().blockID, InvalidDataExchangeBlockID);
    EXPECT_EQ(host.lockCalls, 0);
}

TEST_F(DataExchangeThroughHost, CurrentBlockStaysUntilSentOrDiscarded) {
    activate();
    const DataExchangeBlock first = handler->getCurrentOrNewBlock();
    ASSERT_NE(first.blockID, InvalidDataExchangeBlockID);
    EXPECT_EQ(first.data, host.memory.data());
    EXPECT_TRUE(handler->getCurrentOrNewBlock() == first);
    EXPECT_EQ(host.lockCalls, 1);

    EXPECT_TRUE(handler->sendCurrentBlock());
    const DataExchangeBlock second = handler->getCurrentOrNewBlock();
    EXPECT_NE(second.blockID, first.blockID);
    EXPECT_TRUE(handler->discardCurrentBlock());
    ASSERT_EQ(host.freed.size(), 2u);
    EXPECT_EQ(host.freed[0], std::make_pair(first.blockID, true));
    EXPECT_EQ(host.freed[1], std::make_pair(second.blockID, false));

    // Nothing held: nothing to return, and the host is not asked.
    EXPECT_TRUE(handler->sendCurrentBlock());
    EXPECT_EQ(host.freed.size(), 2u);
}

TEST_F(DataExchangeThroughHost, FullQueueGivesNoBlockUntilOneIsFree) {
    activate();
    host.blocksAvailable = false;
    EXPECT_EQ(handler->getCurrentOrNewBlock().blockID, InvalidDataExchangeBlockID);
    host.blocksAvailable = true;
    EXPECT_NE(handler->getCurrentOrNewBlock().blockID, InvalidDataExchangeBlockID);
    EXPECT_EQ(host.lockCalls, 2);
}

TEST_F(DataExchangeThroughHost, DisabledHandlerGivesNoBlock) {
    activate();
    EXPECT_TRUE(handler->isEnabled());
    handler->enable(false);
    EXPECT_FALSE(handler->isEnabled());
    EXPECT_EQ(handler->getCurrentOrNewBlock().blockID, InvalidDataExchangeBlockID);
    EXPECT_EQ(host.lockCalls, 0);
    handler->enable(true);
    EXPECT_NE(handler->getCurrentOrNewBlock().blockID, InvalidDataExchangeBlockID);
}

TEST_F(DataExchangeThroughHost, ReactivationReopensOnlyForANewConfiguration) {
    activate();
    activate();
    EXPECT_EQ(host.opened.size(), 1u);
    EXPECT_TRUE(host.closed.empty());

    wanted.numBlocks = 5;
    activate();
    ASSERT_EQ(host.closed.size(), 1u);
    EXPECT_EQ(host.closed[0], FakeExchangeHost::queueID);
    ASSERT_EQ(host.opened.size(), 2u);
    EXPECT_EQ(host.opened[1].numBlocks, 5u);
}

TEST_F(DataExchangeThroughHost, DeactivationDisconnectionAndDestructionCloseTheQueue) {
    activate();
    handler->onDeactivate();
    EXPECT_EQ(host.closed.size(), 1u);
    EXPECT_EQ(handler->getCurrentOrNewBlock().blockID, InvalidDataExchangeBlockID);

    activate();
    handler->onDisconnect(&peer);
    EXPECT_EQ(host.closed.size(), 2u);

    handler->onConnect(&peer, host.context());
    activate();
    handler.reset();
    EXPECT_EQ(host.closed.size(), 3u) << "a queue left open is closed when the handler goes";
}

TEST_F(DataExchangeThroughHost, ForcedMessageHandlingBypassesTheHost) {
    norvik::testing::TimerDriver timers;
    handler->onActivate(setup, true);
    EXPECT_TRUE(host.opened.empty());
    ASSERT_EQ(peer.messages.size(), 1u);
    EXPECT_EQ(peer.id(0), "DataExchangeQueueOpened");
    EXPECT_NE(handler->getCurrentOrNewBlock().blockID, InvalidDataExchangeBlockID);
    EXPECT_EQ(host.lockCalls, 0);
    handler->onDeactivate();
}

TEST_F(DataExchangeThroughHost, AudioThreadCallsDoNotAllocate) {
    activate();
    norvik::testing::AllocationCounter allocations;
    for (int i = 0; i < 8; ++i) {
        handler->getCurrentOrNewBlock();
        handler->getCurrentOrNewBlock();
        if (i % 2 == 0)
            handler->sendCurrentBlock();
        else
            handler->discardCurrentBlock();
    }
    EXPECT_EQ(allocations.count(), 0u);
}

} // namespace
