// DataExchangeHandler without a host service: blocks travel as messages, and
// DataExchangeReceiverHandler turns those messages back into receiver calls.
#include "recording_connection.h"
#include "timer_driver.h"

#include "public.sdk/source/vst/hosting/hostclasses.h"
#include "public.sdk/source/vst/utility/dataexchange.h"
#include "support/allocation_counter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using norvik::testing::RecordingConnection;
using norvik::testing::TimerDriver;

// Drives a processor-side handler whose host context creates messages but is given no exchange
// service, so what it sends can be read from peer. Member order matters: timers is built first and
// destroyed last, so the injected timer source is in place for the handler's whole life. peer and
// application also outlive handler, which is declared last.
class DataExchangeThroughMessages : public ::testing::Test {
protected:
    // The configuration callback reads wanted when the handler calls it, not when it is built, so
    // a test can change wanted before activate(). Returning true accepts the configuration.
    DataExchangeThroughMessages()
        : processor(owned(new AudioEffect)), handler(processor, [this](auto& config, const ProcessSetup&) {
              config = wanted;
              return true;
          }) {}

    // Runs before any member is destroyed, so a closing message still finds a live peer. It also
    // runs after a test that has already deactivated the handler.
    ~DataExchangeThroughMessages() override { handler.onDeactivate(); }

    // Connecting comes first because activation needs both the peer and the context to decide
    // whether a queue can be opened.
    void activate(FUnknown* context) {
        handler.onConnect(&peer, context);
        handler.onActivate(ProcessSetup{kRealtime, kSample32, 256, 48000.0});
    }
    void activate() { activate(&application); }

    // Fills the current block with byte and sends it.
    DataExchangeBlock sendBlock(unsigned char byte) {
        // With no free block the returned ID is InvalidDataExchangeBlockID. Filling and sending
        // are then skipped, and the caller tells the two outcomes apart by the ID.
        const DataExchangeBlock block = handler.getCurrentOrNewBlock();
        if (block.blockID != InvalidDataExchangeBlockID) {
            std::memset(block.data, byte, block.size);
            handler.sendCurrentBlock();
        }
        // After a send this is only a description of the block: its ID and size can be checked,
        // but its memory is no longer the caller's to write.
        return block;
    }

    // count covers every message since the test began, including the opening one, so the first
    // data block is awaited with 2 and the second with 3.
    bool tickUntilMessages(std::size_t count) {
        return timers.tickUntil([&] { return peer.messages.size() >= count; });
    }

    TimerDriver timers;
    HostApplication application;
    RecordingConnection peer;
    IPtr<AudioEffect> processor;
    // The fields are block size, number of blocks, alignment and user context ID: two blocks of 24
    // bytes, aligned to 32, for context 9.
    DataExchangeHandler::Config wanted{24, 2, 32, 9};
    DataExchangeHandler handler;
};

TEST_F(DataExchangeThroughMessages, OpeningTellsThePeer) {
    activate();
    // No timer has ticked yet, so the opening message must be sent from within onActivate itself.
    ASSERT_EQ(peer.messages.size(), 1u);
    EXPECT_EQ(peer.id(0), "DataExchangeQueueOpened");
    EXPECT_EQ(peer.integer(0, "UserContextID"), 9);
    EXPECT_EQ(peer.integer(0, "BlockSize"), 24);
}

TEST_F(DataExchangeThroughMessages, SentBlocksArriveOnTheTimerAsMessages) {
    activate();
    const DataExchangeBlock block = sendBlock(0xA5);
    ASSERT_NE(block.blockID, InvalidDataExchangeBlockID);
    EXPECT_EQ(block.size, 24u);
    // The one message is still the opening one. The sent block waits in the handler until a timer
    // tick delivers it.
    EXPECT_EQ(peer.messages.size(), 1u) << "nothing is sent from the audio thread itself";

    ASSERT_TRUE(tickUntilMessages(2));
    EXPECT_EQ(peer.id(1), "DataExchange");
    EXPECT_EQ(peer.integer(1, "UserContextID"), 9);
    EXPECT_EQ(peer.binary(1, "Data"), std::vector<unsigned char>(24, 0xA5));
}

TEST_F(DataExchangeThroughMessages, BlocksRunOutUntilDelivered) {
    activate();
    sendBlock(1);
    sendBlock(2);
    // Both configured blocks are sent but not yet delivered, so neither can be handed out again.
    EXPECT_EQ(handler.getCurrentOrNewBlock().blockID, InvalidDataExchangeBlockID);

    // Three messages are the opening one plus two blocks, which must arrive in the order they were
    // sent. Delivery then makes the blocks available again.
    ASSERT_TRUE(tickUntilMessages(3));
    EXPECT_EQ(peer.binary(1, "Data"), std::vector<unsigned char>(24, 1));
    EXPECT_EQ(peer.binary(2, "Data"), std::vector<unsigned char>(24, 2));
    EXPECT_NE(handler.getCurrentOrNewBlock().blockID, InvalidDataExchangeBlockID);
}

TEST_F(DataExchangeThroughMessages, DiscardedBlockIsReusedAtOnce) {
    // With a single block, the second request can succeed only if discarding gave that block back.
    // The equal data address confirms it, and the message count shows that nothing was queued for
    // the peer.
    wanted.numBlocks = 1;
    activate();
    const DataExchangeBlock first = handler.getCurrentOrNewBlock();
    ASSERT_NE(first.blockID, InvalidDataExchangeBlockID);
    EXPECT_TRUE(handler.discardCurrentBlock());
    const DataExchangeBlock second = handler.getCurrentOrNewBlock();
    EXPECT_EQ(second.data, first.data);
    EXPECT_EQ(peer.messages.size(), 1u);
}

TEST_F(DataExchangeThroughMessages, EveryBlockHonoursTheAlignment) {
    // A size of 100 is not a multiple of 64, so blocks cannot simply be packed end to end. If the
    // first starts at an aligned address, the next aligned start that does not overlap it is 128
    // bytes further on.
    wanted = {100, 3, 64, 0};
    activate();
    std::vector<void*> seen;
    for (int i = 0; i < 3; ++i) {
        const DataExchangeBlock block = handler.getCurrentOrNewBlock();
        ASSERT_NE(block.blockID, InvalidDataExchangeBlockID);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block.data) % 64, 0u);
        // No timer ticks in this loop, so sent blocks stay in use and each request must return
        // different memory. Starts at least 100 bytes apart mean that no two blocks overlap.
        for (void* other : seen)
            EXPECT_GE(std::abs(static_cast<char*>(block.data) - static_cast<char*>(other)), 100);
        seen.push_back(block.data);
        handler.sendCurrentBlock();
    }
}

TEST_F(DataExchangeThroughMessages, DeactivationTellsThePeerAndEndsTheQueue) {
    activate();
    // The closing message is sent directly, without a timer tick, and so becomes message 1
    // straight after the opening one.
    handler.onDeactivate();
    ASSERT_EQ(peer.messages.size(), 2u);
    EXPECT_EQ(peer.id(1), "DataExchangeQueueClosed");
    EXPECT_EQ(peer.integer(1, "UserContextID"), 9);
    EXPECT_EQ(handler.getCurrentOrNewBlock().blockID, InvalidDataExchangeBlockID);
}

TEST_F(DataExchangeThroughMessages, UnusableSetUpsOpenNoQueue) {
    // Each case spoils one condition and keeps the rest usable, so a failure points at that
    // condition. The text in what names the case in the test output.
    const struct {
        const char* what;
        DataExchangeHandler::Config config;
        bool withContext;
        bool withPeer;
    } cases[] = {
        {"no blocks", {24, 0, 32, 0}, true, true},
        {"empty blocks", {0, 2, 32, 0}, true, true},
        {"alignment not a power of two", {24, 2, 24, 0}, true, true},
        {"no host application", {24, 2, 32, 0}, false, true},
        {"no peer", {24, 2, 32, 0}, true, false},
    };
    // One handler serves all the cases, so each ends with onDisconnect to keep its peer and
    // context from reaching the next.
    for (const auto& c : cases) {
        wanted = c.config;
        handler.onConnect(c.withPeer ? &peer : nullptr, c.withContext ? &application : nullptr);
        handler.onActivate(ProcessSetup{kRealtime, kSample32, 256, 48000.0});
        EXPECT_EQ(handler.getCurrentOrNewBlock().blockID, InvalidDataExchangeBlockID) << c.what;
        EXPECT_TRUE(peer.messages.empty()) << c.what;
        handler.onDisconnect(nullptr);
    }
}

TEST_F(DataExchangeThroughMessages, AudioThreadCallsDoNotAllocate) {
    activate();
    // Counting starts after activation, so only the calls meant for the audio thread are measured.
    norvik::testing::AllocationCounter allocations;
    handler.getCurrentOrNewBlock();
    handler.discardCurrentBlock();
    handler.getCurrentOrNewBlock();
    handler.sendCurrentBlock();
    handler.getCurrentOrNewBlock();
    handler.sendCurrentBlock();
    // Two blocks are configured and both have been sent by now, so this request finds none free.
    // The refusal must not allocate either.
    handler.getCurrentOrNewBlock();
    EXPECT_EQ(allocations.count(), 0u);
}

#if SMTG_OS_LINUX
// No TimerDriver exists here, so nothing supplies timers to deliver the blocks. Although peer,
// context and configuration are all usable, the handler must open no queue and send no opening
// message.
TEST(DataExchangeWithoutTimers, LinuxFallbackNeedsATimerSource) {
    HostApplication application;
    RecordingConnection peer;
    IPtr<AudioEffect> processor = owned(new AudioEffect);
    DataExchangeHandler handler(processor, [](auto& config, const ProcessSetup&) {
        config = {24, 2, 32, 0};
        return true;
    });
    handler.onConnect(&peer, &application);
    handler.onActivate(ProcessSetup{kRealtime, kSample32, 256, 48000.0});
    EXPECT_EQ(handler.getCurrentOrNewBlock().blockID, InvalidDataExchangeBlockID);
    EXPECT_TRUE(peer.messages.empty());
}
#endif

// What a controller's receiver saw.
class RecordingReceiver : public IDataExchangeReceiver {
public:
    // One line per call: its kind followed by its arguments in order. Comparing the whole vector
    // checks the values and the order of calls together.
    std::vector<std::string> calls;
    // Copied so that the bytes can be compared after the call that delivered them has returned.
    std::vector<unsigned char> lastData;

    // background is passed by reference and left unchanged here, so the recorded value is the one
    // the handler supplied.
    void PLUGIN_API queueOpened(DataExchangeUserContextID id, uint32 blockSize, TBool& background) override {
        calls.push_back("opened " + std::to_string(id) + " " + std::to_string(blockSize) + " " +
                        std::to_string(background));
    }
    void PLUGIN_API queueClosed(DataExchangeUserContextID id) override {
        calls.push_back("closed " + std::to_string(id));
    }
    void PLUGIN_API onDataExchangeBlocksReceived(DataExchangeUserContextID id, uint32 numBlocks,
                                                 DataExchangeBlock* blocks, TBool background) override {
        // Reads blocks[0] without looking at numBlocks, so a call must carry at least one block.
        // Further blocks would show up only in the recorded count.
        calls.push_back("blocks " + std::to_string(id) + " " + std::to_string(numBlocks) + " " +
                        std::to_string(blocks[0].blockID) + " " + std::to_string(blocks[0].size) + " " +
                        std::to_string(background));
        const auto* bytes = static_cast<const unsigned char*>(blocks[0].data);
        lastData.assign(bytes, bytes + blocks[0].size);
    }
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override {
        *obj = nullptr;
        return kNoInterface;
    }
    // The count is fixed because receivers live on the test's stack and must not be deleted
    // through release().
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

IPtr<IMessage> makeMessage(const char* id) {
    // A new HostMessage already carries one reference. owned() adopts it without adding another,
    // so the IPtr is the sole owner.
    IPtr<IMessage> message = owned(static_cast<IMessage*>(new HostMessage));
    message->setMessageID(id);
    return message;
}

TEST(DataExchangeReceiverHandler, TurnsTheThreeMessagesIntoReceiverCalls) {
    RecordingReceiver receiver;
    DataExchangeReceiverHandler handler(&receiver);

    auto opened = makeMessage("DataExchangeQueueOpened");
    opened->getAttributes()->setInt("UserContextID", 5);
    opened->getAttributes()->setInt("BlockSize", 8248);
    auto data = makeMessage("DataExchange");
    data->getAttributes()->setInt("UserContextID", 5);
    const unsigned char payload[] = {1, 2, 3};
    data->getAttributes()->setBinary("Data", payload, sizeof(payload));
    auto closed = makeMessage("DataExchangeQueueClosed");
    closed->getAttributes()->setInt("UserContextID", 5);

    EXPECT_TRUE(handler.onMessage(opened));
    EXPECT_TRUE(handler.onMessage(data));
    EXPECT_TRUE(handler.onMessage(closed));
    // The middle entry reads as context 5, one block, block ID 0, size 3, background 0. The size
    // comes from the three payload bytes, not from the BlockSize announced on opening.
    EXPECT_EQ(receiver.calls, (std::vector<std::string>{"opened 5 8248 0", "blocks 5 1 0 3 0", "closed 5"}));
    EXPECT_EQ(receiver.lastData, std::vector<unsigned char>(payload, payload + 3));
}

TEST(DataExchangeReceiverHandler, LeavesOtherAndIncompleteMessagesAlone) {
    RecordingReceiver receiver;
    DataExchangeReceiverHandler handler(&receiver);

    // Each message falls short in one way: an unrelated ID, no context, no data, no block size
    // and, last, no message ID. A false result tells the caller that the message was not consumed.
    auto unknown = makeMessage("TextMessage");
    unknown->getAttributes()->setInt("UserContextID", 5);
    auto noContext = makeMessage("DataExchangeQueueClosed");
    auto noData = makeMessage("DataExchange");
    noData->getAttributes()->setInt("UserContextID", 5);
    auto noSize = makeMessage("DataExchangeQueueOpened");
    noSize->getAttributes()->setInt("UserContextID", 5);
    auto noId = owned(static_cast<IMessage*>(new HostMessage));

    for (IMessage* message : {unknown.get(), noContext.get(), noData.get(), noSize.get(), noId.get()})
        EXPECT_FALSE(handler.onMessage(message));
    EXPECT_FALSE(handler.onMessage(nullptr));
    EXPECT_TRUE(receiver.calls.empty());
}

// The two halves together: what the processor sends is what the controller receives.
class ReceivingPeer : public RecordingConnection {
public:
    explicit ReceivingPeer(IDataExchangeReceiver* receiver) : handler(receiver) {}
    // Replaces the recording of the base class, so messages stays empty here and the outcome is
    // seen only through the receiver.
    tresult PLUGIN_API notify(IMessage* message) override {
        return handler.onMessage(message) ? kResultTrue : kResultFalse;
    }
    DataExchangeReceiverHandler handler;
};

TEST(DataExchangeRoundTrip, ReceiverGetsWhatTheProcessorSent) {
    TimerDriver timers;
    HostApplication application;
    RecordingReceiver receiver;
    ReceivingPeer peer(&receiver);
    IPtr<AudioEffect> processor = owned(new AudioEffect);
    DataExchangeHandler handler(processor, [](auto& config, const ProcessSetup&) {
        // An alignment of 0 is accepted, unlike the 24 refused in UnusableSetUpsOpenNoQueue.
        config = {4, 2, 0, 77};
        return true;
    });
    handler.onConnect(&peer, &application);
    handler.onActivate(ProcessSetup{kRealtime, kSample32, 256, 48000.0});
    const DataExchangeBlock block = handler.getCurrentOrNewBlock();
    ASSERT_NE(block.blockID, InvalidDataExchangeBlockID);
    const unsigned char payload[] = {9, 8, 7, 6};
    std::memcpy(block.data, payload, sizeof(payload));
    handler.sendCurrentBlock();
    // The first call is the opening, made during activation. Waiting for the second therefore
    // waits for the block to be delivered.
    ASSERT_TRUE(timers.tickUntil([&] { return receiver.calls.size() >= 2; }));
    // Deactivating explicitly puts the closing call in the record before it is compared.
    handler.onDeactivate();
    EXPECT_EQ(receiver.calls, (std::vector<std::string>{"opened 77 4 0", "blocks 77 1 0 4 0", "closed 77"}));
    EXPECT_EQ(receiver.lastData, std::vector<unsigned char>(payload, payload + 4));
}

} // namespace
