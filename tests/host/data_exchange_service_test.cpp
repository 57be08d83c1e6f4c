#include "host/data_exchange_service.h"

#include "support/allocation_counter.h"

#include "public.sdk/source/vst/vstaudioeffect.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using norvikhost::DataExchangeService;

class RecordingReceiver : public IDataExchangeReceiver {
public:
    std::vector<std::string> calls;
    std::vector<uint32> values; // the first word of every block received
    std::vector<uint32> batchSizes;

    void PLUGIN_API queueOpened(DataExchangeUserContextID id, uint32 blockSize, TBool&) override {
        calls.push_back("opened " + std::to_string(id) + " " + std::to_string(blockSize));
    }
    void PLUGIN_API queueClosed(DataExchangeUserContextID id) override {
        calls.push_back("closed " + std::to_string(id));
    }
    void PLUGIN_API onDataExchangeBlocksReceived(DataExchangeUserContextID id, uint32 numBlocks,
                                                 DataExchangeBlock* blocks, TBool background) override {
        calls.push_back("blocks " + std::to_string(id) + " " + std::to_string(numBlocks) + " " +
                        std::to_string(background));
        batchSizes.push_back(numBlocks);
        for (uint32 i = 0; i < numBlocks; ++i) {
            uint32 value = 0;
            std::memcpy(&value, blocks[i].data, sizeof(value));
            values.push_back(value);
            blocks[i].blockID = 12345; // receivers must not be able to upset the queue
        }
    }
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        QUERY_INTERFACE(iid, obj, FUnknown::iid, IDataExchangeReceiver)
        QUERY_INTERFACE(iid, obj, IDataExchangeReceiver::iid, IDataExchangeReceiver)
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

class DataExchangeServiceTest : public ::testing::Test {
protected:
    DataExchangeServiceTest() : processor(owned(new AudioEffect)) {
        service.bind(processor->unknownCast(), &receiver);
    }

    IAudioProcessor* asProcessor() { return processor; }

    DataExchangeQueueID open(uint32 blockSize, uint32 numBlocks, uint32 alignment = 0) {
        DataExchangeQueueID id = InvalidDataExchangeQueueID;
        EXPECT_EQ(service.openQueue(asProcessor(), blockSize, numBlocks, alignment, 21, &id), kResultTrue);
        return id;
    }

    // Locks a block, writes value into it and sends it.
    bool send(DataExchangeQueueID id, uint32 value) {
        DataExchangeBlock block{};
        if (service.lockBlock(id, &block) != kResultTrue)
            return false;
        std::memcpy(block.data, &value, sizeof(value));
        return service.freeBlock(id, block.blockID, true) == kResultTrue;
    }

    IPtr<AudioEffect> processor;
    RecordingReceiver receiver;
    DataExchangeService service{2};
};

TEST_F(DataExchangeServiceTest, OpeningTellsThePairedReceiver) {
    const DataExchangeQueueID id = open(16, 2);
    EXPECT_NE(id, InvalidDataExchangeQueueID);
    EXPECT_EQ(receiver.calls, std::vector<std::string>{"opened 21 16"});
    EXPECT_EQ(service.openQueueCount(), 1u);
}

TEST_F(DataExchangeServiceTest, RefusesQueuesItCannotServe) {
    IPtr<AudioEffect> stranger = owned(new AudioEffect);
    IAudioProcessor* strangerProcessor = stranger;
    DataExchangeQueueID id = 0;
    const struct {
        const char* what;
        IAudioProcessor* processor;
        uint32 blockSize, numBlocks, alignment;
        DataExchangeQueueID* out;
        tresult result;
    } cases[] = {
        {"no output", asProcessor(), 16, 2, 0, nullptr, kInvalidArgument},
        {"empty blocks", asProcessor(), 0, 2, 0, &id, kInvalidArgument},
        {"no blocks", asProcessor(), 16, 0, 0, &id, kInvalidArgument},
        {"alignment", asProcessor(), 16, 2, 12, &id, kInvalidArgument},
        {"no processor", nullptr, 16, 2, 0, &id, kInvalidArgument},
        {"not paired", strangerProcessor, 16, 2, 0, &id, kResultFalse},
    };
    for (const auto& c : cases) {
        id = 0;
        EXPECT_EQ(service.openQueue(c.processor, c.blockSize, c.numBlocks, c.alignment, 1, c.out), c.result) << c.what;
        if (c.out) {
            EXPECT_EQ(id, InvalidDataExchangeQueueID) << c.what;
        }
    }
    EXPECT_TRUE(receiver.calls.empty());

    open(16, 1);
    open(16, 1);
    EXPECT_EQ(service.openQueue(asProcessor(), 16, 1, 0, 1, &id), kOutOfMemory) << "every slot taken";
}

TEST_F(DataExchangeServiceTest, LocksAlignedBlocksUntilNoneIsFree) {
    const DataExchangeQueueID id = open(100, 2, 64);
    DataExchangeBlock first{};
    DataExchangeBlock second{};
    DataExchangeBlock third{};
    ASSERT_EQ(service.lockBlock(id, &first), kResultTrue);
    ASSERT_EQ(service.lockBlock(id, &second), kResultTrue);
    EXPECT_EQ(service.lockBlock(id, &third), kOutOfMemory);
    EXPECT_NE(first.blockID, second.blockID);
    EXPECT_EQ(first.size, 100u);
    for (const auto& block : {first, second})
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block.data) % 64, 0u);
    EXPECT_GE(std::abs(static_cast<char*>(first.data) - static_cast<char*>(second.data)), 100);

    // A discarded block is free again at once; a sent one only after delivery.
    ASSERT_EQ(service.freeBlock(id, first.blockID, false), kResultTrue);
    ASSERT_EQ(service.lockBlock(id, &third), kResultTrue);
    EXPECT_EQ(third.blockID, first.blockID);
    ASSERT_EQ(service.freeBlock(id, third.blockID, true), kResultTrue);
    EXPECT_EQ(service.lockBlock(id, &third), kOutOfMemory);
    EXPECT_EQ(service.pump(), 1u);
    EXPECT_EQ(service.lockBlock(id, &third), kResultTrue);
}

TEST_F(DataExchangeServiceTest, RefusesBlocksThatAreNotLocked) {
    const DataExchangeQueueID id = open(16, 2);
    DataExchangeBlock block{};
    ASSERT_EQ(service.lockBlock(id, &block), kResultTrue);
    EXPECT_EQ(service.freeBlock(id + 1, block.blockID, true), kInvalidArgument) << "no such queue";
    EXPECT_EQ(service.freeBlock(InvalidDataExchangeQueueID, block.blockID, true), kInvalidArgument);
    EXPECT_EQ(service.freeBlock(id, 2, true), kInvalidArgument) << "no such block";
    EXPECT_EQ(service.freeBlock(id, 1 - block.blockID, true), kInvalidArgument) << "not locked";
    EXPECT_EQ(service.freeBlock(id, block.blockID, true), kResultTrue);
    EXPECT_EQ(service.freeBlock(id, block.blockID, true), kInvalidArgument) << "freed twice";
    EXPECT_EQ(service.lockBlock(id, nullptr), kInvalidArgument);
    EXPECT_EQ(service.lockBlock(id + 1, &block), kInvalidArgument);
}

TEST_F(DataExchangeServiceTest, PumpDeliversSentBlocksInOrderInOneCall) {
    const DataExchangeQueueID id = open(16, 3);
    for (uint32 value : {7u, 8u, 9u})
        ASSERT_TRUE(send(id, value));
    EXPECT_EQ(service.pump(), 3u);
    EXPECT_EQ(service.pump(), 0u);
    EXPECT_EQ(receiver.values, (std::vector<uint32>{7, 8, 9}));
    EXPECT_EQ(receiver.calls.back(), "blocks 21 3 0");

    // Every block came back, whatever the receiver wrote into the block records.
    for (uint32 value : {10u, 11u, 12u})
        EXPECT_TRUE(send(id, value));
}

TEST_F(DataExchangeServiceTest, ClosingDeliversWhatWasSentThenTellsTheReceiver) {
    const DataExchangeQueueID id = open(16, 2);
    ASSERT_TRUE(send(id, 5));
    EXPECT_EQ(service.closeQueue(id), kResultTrue);
    EXPECT_EQ(receiver.calls, (std::vector<std::string>{"opened 21 16", "blocks 21 1 0", "closed 21"}));
    EXPECT_EQ(service.openQueueCount(), 0u);
    DataExchangeBlock block{};
    EXPECT_EQ(service.lockBlock(id, &block), kInvalidArgument);
    EXPECT_EQ(service.closeQueue(id), kInvalidArgument);
    EXPECT_NE(open(16, 2), InvalidDataExchangeQueueID) << "the slot is free again";
}

TEST_F(DataExchangeServiceTest, UnpairedProcessorOpensNoMoreQueues) {
    service.unbind(processor->unknownCast());
    DataExchangeQueueID id = 0;
    EXPECT_EQ(service.openQueue(asProcessor(), 16, 2, 0, 1, &id), kResultFalse);
}

TEST_F(DataExchangeServiceTest, AudioThreadCallsDoNotAllocate) {
    const DataExchangeQueueID id = open(16, 2);
    norvik::testing::AllocationCounter allocations;
    for (int i = 0; i < 4; ++i) {
        DataExchangeBlock block{};
        service.lockBlock(id, &block);
        service.freeBlock(id, block.blockID, i % 2 == 0);
        service.lockBlock(id, &block);
        service.freeBlock(id, block.blockID, false);
    }
    EXPECT_EQ(allocations.count(), 0u);
}

// An audio thread sends while the main thread delivers: every value arrives once, in order.
TEST_F(DataExchangeServiceTest, CarriesBlocksFromAnAudioThreadInOrder) {
    constexpr uint32 count = 20000;
    const DataExchangeQueueID id = open(16, 4);
    std::thread audio([&] {
        for (uint32 value = 0; value < count;) {
            if (send(id, value))
                ++value;
        }
    });
    while (receiver.values.size() < count)
        service.pump();
    audio.join();
    bool ordered = true;
    for (uint32 i = 0; i < count; ++i)
        ordered = ordered && receiver.values[i] == i;
    EXPECT_TRUE(ordered);
}

} // namespace
