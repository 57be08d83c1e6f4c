#include "allocation_counter.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The allocation-free checks of this program are only worth something if the
// replacement operator new is really in use on this platform.
TEST(AllocationCounter, CountsHeapAllocationsWhileAlive) {
    std::size_t counted = 0;
    {
        dsptest::AllocationCounter counter;
        auto one = std::make_unique<int>(1);
        auto many = std::make_unique<int[]>(16);
        counted = counter.count();
    }
    EXPECT_EQ(counted, 2u);
    std::size_t idle = 0;
    {
        dsptest::AllocationCounter counter;
        idle = counter.count();
    }
    EXPECT_EQ(idle, 0u);
}

} // namespace
