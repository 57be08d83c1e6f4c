#pragma once

#include "norvik/windows/gdiplus_headers.h"

#include <atomic>

namespace norvik {

// The private window message that asks the editor for its next frame (WM_APP + 0x4D).
inline constexpr UINT pulseMessage = WM_APP + 0x4D;

// Paces the editor's repaints: a worker thread waits on a high-resolution periodic
// waitable timer and, at each expiry, posts pulseMessage to the editor window. The
// thread never touches editor data. At most one pulse message waits in the window's
// queue: expiries while one is pending are dropped, so a busy user-interface thread
// is never flooded. Start, period changes, acknowledgement and stop belong to the
// user-interface thread.
class GuiPulse {
public:
    static constexpr unsigned defaultPeriod = 16;  // milliseconds

    GuiPulse() = default;
    ~GuiPulse() { stop(); }
    GuiPulse(const GuiPulse&) = delete;
    GuiPulse& operator=(const GuiPulse&) = delete;

    // Starts pulsing window every 16 ms. False when the pulse already runs or
    // starting failed (no high-resolution timers on older systems); the owner then
    // paces itself with a Win32 timer. A failed start leaves nothing open.
    bool start(HWND window);

    // Ends the thread (returning only after it has exited, so nothing is posted
    // afterwards), releases the handles and clears the pending flag. The pulse can
    // then be started again.
    void stop();

    // Re-arms the running pulse: the next message after period milliseconds, then
    // every period. False when the pulse is not running or the period is 0 or
    // above 0x7FFFFFFF ms, which the timer cannot take.
    bool setPeriod(unsigned milliseconds);

    // The window procedure calls this when it handles pulseMessage, before the
    // frame's work, so that the next expiry may post again.
    void acknowledge() { posted_.exchange(false); }

    bool running() const { return thread_ != nullptr; }
    // A pulse message is queued and not yet acknowledged.
    bool pending() const { return posted_.load(); }

private:
    static DWORD WINAPI run(void* self);

    HANDLE timer_ = nullptr;
    HANDLE stopEvent_ = nullptr;
    HANDLE thread_ = nullptr;
    HWND window_ = nullptr;
    std::atomic<bool> posted_{false};
};

} // namespace norvik
