#include "host/run_loop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

using namespace Steinberg;

bool pumpUntil(norvikhost::RunLoop& loop, const bool& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done && std::chrono::steady_clock::now() < end) {
        loop.pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done;
}

#if defined(_WIN32)

bool timerFired = false;

void CALLBACK onTimer(HWND, UINT, UINT_PTR id, DWORD) {
    timerFired = true;
    KillTimer(nullptr, id);
}

TEST(RunLoop, PumpDispatchesThisThreadsTimers) {
    norvikhost::RunLoop loop;
    ASSERT_NE(SetTimer(nullptr, 0, 1, &onTimer), 0u);
    EXPECT_TRUE(pumpUntil(loop, timerFired));
}

#else

// Counts its ticks and, when asked, unregisters itself from inside a tick.
class CountingTimer : public Linux::ITimerHandler, public Linux::IEventHandler {
public:
    explicit CountingTimer(norvikhost::RunLoop& loop) : loop(loop) {}

    int ticks = 0;
    bool stopInside = false;
    bool fired = false;
    Linux::FileDescriptor readable = -1;

    void PLUGIN_API onTimer() override {
        ++ticks;
        fired = true;
        if (stopInside)
            loop.unregisterTimer(this);
    }
    void PLUGIN_API onFDIsSet(Linux::FileDescriptor fd) override {
        readable = fd;
        fired = true;
    }
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

private:
    norvikhost::RunLoop& loop;
};

TEST(RunLoop, TimersTickWhenDueUntilUnregistered) {
    norvikhost::RunLoop loop;
    CountingTimer timer(loop);
    ASSERT_EQ(loop.registerTimer(&timer, 60000), kResultTrue);
    loop.pump();
    EXPECT_EQ(timer.ticks, 0) << "not due yet";
    ASSERT_EQ(loop.unregisterTimer(&timer), kResultTrue);
    EXPECT_EQ(loop.unregisterTimer(&timer), kInvalidArgument);

    timer.stopInside = true;
    ASSERT_EQ(loop.registerTimer(&timer, 1), kResultTrue);
    ASSERT_TRUE(pumpUntil(loop, timer.fired));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    loop.pump();
    EXPECT_EQ(timer.ticks, 1) << "a timer that unregistered itself does not tick again";
    EXPECT_EQ(loop.timerCount(), 0u);
    EXPECT_EQ(loop.registerTimer(nullptr, 1), kInvalidArgument);
}

TEST(RunLoop, ReadableDescriptorsReachTheirHandler) {
    norvikhost::RunLoop loop;
    CountingTimer handler(loop);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(loop.registerEventHandler(&handler, fds[0]), kResultTrue);
    loop.pump();
    EXPECT_EQ(handler.readable, -1) << "nothing to read yet";
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    ASSERT_TRUE(pumpUntil(loop, handler.fired));
    EXPECT_EQ(handler.readable, fds[0]);
    EXPECT_EQ(loop.unregisterEventHandler(&handler), kResultTrue);
    EXPECT_EQ(loop.registerEventHandler(&handler, -1), kInvalidArgument);
    close(fds[0]);
    close(fds[1]);
}

#endif

} // namespace
