// Replaces the global allocation functions to count allocations per thread. The array and
// non-throwing forms of the standard library forward to these.
#include "support/allocation_counter.h"

#include <cstdlib>
#include <new>

namespace {

// Holds a depth, not a flag, so with two nested counters the thread keeps counting until both are
// destroyed.
thread_local int counting = 0;
// Never reset: each counter subtracts the value it saw at construction, so nested counters do not
// disturb each other.
thread_local std::size_t allocations = 0;

void note() {
    if (counting > 0)
        ++allocations;
}

void* allocate(std::size_t size) {
    note();
    // malloc(0) may return null, which the next lines would take for a failure, so a size of zero
    // asks for one byte.
    if (void* memory = std::malloc(size != 0 ? size : 1))
        return memory;
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::size_t alignment) {
    note();
    if (size == 0)
        size = 1;
#if defined(_WIN32)
    void* memory = _aligned_malloc(size, alignment);
#else
    // aligned_alloc wants a multiple of the alignment: 20 bytes at 16 become (20 + 15) / 16 * 16 =
    // 32.
    void* memory = std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
#endif
    if (!memory)
        throw std::bad_alloc();
    return memory;
}

void releaseAligned(void* memory) {
#if defined(_WIN32)
    // Memory from _aligned_malloc must not go to free().
    _aligned_free(memory);
#else
    std::free(memory);
#endif
}

} // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocateAligned(size, static_cast<std::size_t>(alignment));
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { releaseAligned(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { releaseAligned(memory); }

namespace norvik::testing {

AllocationCounter::AllocationCounter() : start(allocations) { ++counting; }

AllocationCounter::~AllocationCounter() { --counting; }

// Reads the calling thread's total, so call it on the thread that made the counter.
std::size_t AllocationCounter::count() const { return allocations - start; }

} // namespace norvik::testing
