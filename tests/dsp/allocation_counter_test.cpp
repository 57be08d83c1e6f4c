#include "support/allocation_counter.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using norvik::testing::AllocationCounter;

// The allocation-free checks of this program are only worth something if the shared
// replacement operator new is really linked into it.
TEST(AllocationCounter, CountsHeapAllocationsInThisProgram) {
    std::uint64_t counted = 0;
    {
        AllocationCounter counter;
        auto one = std::make_unique<int>(1);
        auto many = std::make_unique<int[]>(16);
        counted = counter.count();
    }
    EXPECT_EQ(counted, 2u);
    AllocationCounter idle;
    EXPECT_EQ(idle.count(), 0u);
}

} // namespace
