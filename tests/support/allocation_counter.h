#pragma once

#include <cstdint>

namespace norvik::testing {

// Counts heap allocations made through any global operator new on the calling thread
// while an instance is alive. The replacement operators live in allocation_counter.cpp;
// a test program gets them by linking the norvik_allocation_counter object library.
//
//     norvik::testing::AllocationCounter counter;
//     processor.process(buffer, frames);
//     EXPECT_EQ(counter.count(), 0u);
class AllocationCounter {
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    // Allocations on this thread since construction.
    std::uint64_t count() const;

private:
    bool wasCounting_;
    std::uint64_t start_;
};

} // namespace norvik::testing
