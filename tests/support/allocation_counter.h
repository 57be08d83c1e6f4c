#pragma once

#include <cstddef>

namespace norvik::testing {

// Counts the heap allocations (any form of operator new) the calling thread makes while the
// counter is alive. A program using it links allocation_counter.cpp, which replaces the
// global allocation functions.
class AllocationCounter {
public:
    AllocationCounter();
    ~AllocationCounter();

    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    std::size_t count() const;

private:
    std::size_t start;
};

} // namespace norvik::testing
