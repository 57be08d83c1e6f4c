// The module's global allocation functions. They serve everything the module allocates,
// its standard containers included, and count each allocation made while the calling
// thread is inside Processor::process. AmbrelGetRealtimeAllocations reads the count.
//
// The module binary keeps these definitions to itself (on Linux every symbol but the entry
// points is local), so the module's own calls always reach them and never a host's.
#include "ambvst/audio_thread.h"

#include "pluginterfaces/base/fplatform.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#if SMTG_OS_WINDOWS
#include <malloc.h>
#endif

namespace {

std::atomic<std::uint64_t> count{0};

void noteAllocation() {
    if (ambvst::audioThread)
        count.fetch_add(1, std::memory_order_relaxed);
}

void* allocate(std::size_t size) {
    noteAllocation();
    void* memory = std::malloc(size == 0 ? 1 : size);
    if (memory == nullptr)
        throw std::bad_alloc();
    return memory;
}

void* allocateAligned(std::size_t size, std::align_val_t alignment) {
    noteAllocation();
    const auto align = static_cast<std::size_t>(alignment);
    if (size == 0)
        size = 1;
#if SMTG_OS_WINDOWS
    void* memory = _aligned_malloc(size, align);
#else
    // aligned_alloc takes only sizes that are multiples of the alignment.
    void* memory = std::aligned_alloc(align, (size + align - 1) / align * align);
#endif
    if (memory == nullptr)
        throw std::bad_alloc();
    return memory;
}

void releaseAligned(void* memory) noexcept {
#if SMTG_OS_WINDOWS
    _aligned_free(memory);
#else
    std::free(memory);
#endif
}

} // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment) { return allocateAligned(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return allocateAligned(size, alignment); }

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { releaseAligned(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { releaseAligned(memory); }

extern "C" SMTG_EXPORT_SYMBOL std::uint64_t AmbrelGetRealtimeAllocations() {
    return count.load(std::memory_order_relaxed);
}
