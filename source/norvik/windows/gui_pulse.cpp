/*
 * Turns timer expiries into window messages on a worker thread. start() creates and arms the timer
 * before the thread that waits on it, and stop() signals the event, joins the thread and only then
 * closes the handles that thread was waiting on. Both sides share posted_: the worker sets it when
 * it posts, and acknowledge() clears it.
 */
#include "norvik/windows/gui_pulse.h"

namespace norvik {

namespace {

// Not declared by every SDK's headers.
constexpr DWORD highResolutionTimer = 0x00000002;  // CREATE_WAITABLE_TIMER_HIGH_RESOLUTION

bool arm(HANDLE timer, unsigned milliseconds) {
    LARGE_INTEGER due;
    // 16 ms becomes -160000; a positive value would be read as an absolute time.
    due.QuadPart = -static_cast<LONGLONG>(milliseconds) * 10000;  // relative, in 100 ns
    return SetWaitableTimer(timer, &due, static_cast<LONG>(milliseconds), nullptr, nullptr, FALSE) != FALSE;
}

} // namespace

bool GuiPulse::start(HWND window) {
    if (running()) return false;
    window_ = window;
    timer_ = CreateWaitableTimerExW(nullptr, nullptr, highResolutionTimer, TIMER_ALL_ACCESS);
    if (timer_ == nullptr) return false;
    stopEvent_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (stopEvent_ == nullptr) {
        CloseHandle(timer_);
        timer_ = nullptr;
        return false;
    }
    arm(timer_, defaultPeriod);
    thread_ = CreateThread(nullptr, 0, &GuiPulse::run, this, 0, nullptr);
    if (thread_ == nullptr) {
        CloseHandle(timer_);
        CloseHandle(stopEvent_);
        timer_ = nullptr;
        stopEvent_ = nullptr;
        return false;
    }
    return true;
}

DWORD WINAPI GuiPulse::run(void* self) {
    GuiPulse& pulse = *static_cast<GuiPulse*>(self);
    // The stop event comes first because the lowest signalled index is reported, so stopping wins
    // over a simultaneous expiry.
    const HANDLE waits[2] = {pulse.stopEvent_, pulse.timer_};
    while (WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
        if (pulse.posted_.exchange(true)) continue;
        // A full queue or a window on its way out: the next expiry tries again.
        if (!PostMessageW(pulse.window_, pulseMessage, 0, 0)) pulse.posted_.exchange(false);
    }
    return 0;
}

void GuiPulse::stop() {
    if (thread_ != nullptr) {
        SetEvent(stopEvent_);
        WaitForSingleObject(thread_, INFINITE);
        CloseHandle(thread_);
        CancelWaitableTimer(timer_);
        CloseHandle(timer_);
        CloseHandle(stopEvent_);
        timer_ = nullptr;
        stopEvent_ = nullptr;
        thread_ = nullptr;
    }
    posted_.exchange(false);
}

bool GuiPulse::setPeriod(unsigned milliseconds) {
    // A period of 0 would make the timer fire just once, and a value above 0x7FFFFFFF would turn
    // negative in arm()'s cast to LONG.
    if (!running() || milliseconds == 0 || milliseconds > 0x7FFFFFFFu) return false;
    return arm(timer_, milliseconds);
}

} // namespace norvik
