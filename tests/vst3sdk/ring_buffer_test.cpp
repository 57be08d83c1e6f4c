/*
 * Checks the single-reader, single-writer ring buffer, first step by step on one thread and then
 * under load between two, and the chained flags of ProcessContextRequirements.
 */
#include "public.sdk/source/vst/utility/processcontextrequirements.h"
#include "public.sdk/source/vst/utility/ringbuffer.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using Steinberg::OneReaderOneWriter::RingBuffer;

TEST(RingBuffer, KeepsOrderAcrossTheWrapAndRefusesWhenFullOrEmpty) {
    RingBuffer<int> ring(3);
    int value = 0;
    EXPECT_FALSE(ring.pop(value));
    for (int item : {1, 2, 3})
        EXPECT_TRUE(ring.push(item));
    // All three slots are usable, so only the fourth item is refused.
    EXPECT_FALSE(ring.push(4));
    ASSERT_TRUE(ring.pop(value));
    EXPECT_EQ(value, 1);
    // Reuses the slot freed by popping 1, which takes the write position past the end of the
    // storage.
    EXPECT_TRUE(ring.push(4));
    for (int expected : {2, 3, 4}) {
        ASSERT_TRUE(ring.pop(value));
        EXPECT_EQ(value, expected);
    }
    EXPECT_FALSE(ring.pop(value));
}

TEST(RingBuffer, ResizeEmptiesAndZeroCapacityHoldsNothing) {
    RingBuffer<int> ring(2);
    ring.push(7);
    // The 7 pushed before is dropped, although the new capacity could hold it.
    ring.resize(4);
    EXPECT_EQ(ring.size(), 4u);
    int value = 0;
    EXPECT_FALSE(ring.pop(value));

    RingBuffer<int> none;
    EXPECT_FALSE(none.push(1));
    EXPECT_FALSE(none.pop(value));
}

// One writer and one reader thread: every item arrives once, in order.
TEST(RingBuffer, CarriesItemsBetweenTwoThreadsInOrder) {
    constexpr int count = 200000;
    RingBuffer<int> ring(16);
    std::thread writer([&] {
        // i advances only after a successful push, so an item refused by a full buffer is tried
        // again.
        for (int i = 0; i < count;) {
            if (ring.push(i))
                ++i;
        }
    });
    int expected = 0;
    bool ordered = true;
    while (expected < count) {
        int value = -1;
        if (ring.pop(value)) {
            // A mismatch is remembered without leaving the loop. Stopping early would leave the
            // writer spinning on a full buffer and join() would never return.
            ordered = ordered && value == expected;
            ++expected;
        }
    }
    writer.join();
    EXPECT_TRUE(ordered);
}

TEST(ProcessContextRequirements, NeedsChainIntoFlags) {
    using Steinberg::Vst::IProcessContextRequirements;
    Steinberg::Vst::ProcessContextRequirements requirements;
    EXPECT_TRUE(requirements.wantsNone());
    requirements.needTempo().needTransportState();
    EXPECT_EQ(requirements.flags, static_cast<Steinberg::uint32>(IProcessContextRequirements::kNeedTempo |
                                                                  IProcessContextRequirements::kNeedTransportState));
    EXPECT_TRUE(requirements.wantsTempo());
    EXPECT_TRUE(requirements.wantsTransportState());
    EXPECT_FALSE(requirements.wantsSystemTime());
    EXPECT_FALSE(requirements.wantsNone());
}

} // namespace
