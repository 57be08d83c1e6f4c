#pragma once

#include <cstddef>

namespace dsptest {

// Counts the heap allocations made by the calling thread while an instance is alive.
// The count comes from the replaced global operator new of this test program; aligned
// allocations are not counted (nothing under test uses over-aligned types).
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

} // namespace dsptest
