/*
 * Lets tests make SDK timers fire on demand: by pumping the message queue on Windows, and
 * elsewhere through injected timers that are ticked by hand.
 */
#include "timer_driver.h"

#include "base/source/timer.h"

#if defined(_WIN32)
#include <windows.h>

#include <chrono>
#include <thread>
#else
#include <algorithm>
#include <vector>
#endif

namespace norvik::testing {

#if defined(_WIN32)

TimerDriver::TimerDriver() = default;
TimerDriver::~TimerDriver() = default;

bool TimerDriver::tickUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        MSG message;
        // Timer callbacks arrive as window messages on this thread, so they run only when
        // dispatched.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

#else

namespace {

class ManualTimer;
// Timers add themselves on construction and leave on destruction; the list owns none of them.
std::vector<ManualTimer*> liveTimers;

class ManualTimer : public Steinberg::Timer {
public:
    explicit ManualTimer(Steinberg::ITimerCallback* callback) : callback(callback) { liveTimers.push_back(this); }
    ~ManualTimer() override { std::erase(liveTimers, this); }

    void tick() {
        if (running)
            callback->onTimer(this);
    }
    void stop() override { running = false; }

private:
    Steinberg::ITimerCallback* callback;
    bool running = true;
};

Steinberg::Timer* createManualTimer(Steinberg::ITimerCallback* callback, Steinberg::uint32) {
    return new ManualTimer(callback);
}

} // namespace

// The injected function is global, so it stays in force for all code until the destructor resets
// it.
TimerDriver::TimerDriver() { Steinberg::InjectCreateTimerFunction(&createManualTimer); }

TimerDriver::~TimerDriver() { Steinberg::InjectCreateTimerFunction(nullptr); }

bool TimerDriver::tickUntil(const std::function<bool()>& done) {
    // A callback may create or destroy timers, so the loop walks a copy and checks that each timer
    // is still live before ticking it.
    const auto timers = liveTimers;
    for (auto* timer : timers) {
        if (std::find(liveTimers.begin(), liveTimers.end(), timer) != liveTimers.end())
            timer->tick();
    }
    // One pass with no waiting: a condition that needs a second tick gives false.
    return done();
}

#endif

} // namespace norvik::testing
