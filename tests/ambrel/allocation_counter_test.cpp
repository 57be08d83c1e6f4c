#include "support/allocation_counter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <new>
#include <thread>
#include <vector>

namespace {

using norvik::testing::AllocationCounter;

// Keeps the compiler from eliding an allocation that is freed right away.
void* volatile sink = nullptr;

template <typename T>
T* kept(T* p) {
    sink = p;
    return p;
}

struct alignas(64) Wide {
    float lanes[16];
};

TEST(AllocationCounter, CountsEveryFormOfNew) {
    AllocationCounter counter;
    delete kept(new int(1));
    delete[] kept(new int[3]);
    delete kept(new (std::nothrow) int(2));
    delete[] kept(new (std::nothrow) int[2]);
    delete kept(new Wide);
    delete[] kept(new Wide[2]);
    delete kept(new (std::nothrow) Wide);
    delete[] kept(new (std::nothrow) Wide[2]);
    EXPECT_EQ(counter.count(), 8u);
}

TEST(AllocationCounter, AlignedAndEmptyAllocationsAreUsable) {
    Wide* wide = kept(new Wide[3]);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(wide) % 64, 0u);
    delete[] wide;
    void* a = ::operator new(0);
    void* b = ::operator new(0);
    EXPECT_NE(a, nullptr);
    EXPECT_NE(a, b);
    ::operator delete(a);
    ::operator delete(b);
}

TEST(AllocationCounter, CountsOnlyItsOwnThreadWhileAlive) {
    std::atomic<bool> go{false};
    std::thread other([&] {
        while (!go.load()) {
            std::this_thread::yield();
        }
        delete kept(new int(3));
    });

    AllocationCounter outer;
    {
        AllocationCounter inner;
        std::vector<int> v(10);
        EXPECT_EQ(inner.count(), 1u);
    }
    go = true;
    other.join();
    EXPECT_EQ(outer.count(), 1u);  // the vector only, not the other thread's int

    const auto start = outer.count();
    {
        std::vector<int> later;
        later.reserve(4);
    }
    EXPECT_EQ(outer.count(), start + 1);
}

} // namespace
