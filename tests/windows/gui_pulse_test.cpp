#include "norvik/windows/gui_pulse.h"

#include <gtest/gtest.h>

namespace norvik::testing {
namespace {

// A message-only window of the test thread; it needs no display.
class PulseWindow {
public:
    PulseWindow() {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"NorvikPulseTestWindow";
        RegisterClassW(&windowClass);
        window_ = CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  windowClass.hInstance, nullptr);
    }
    ~PulseWindow() {
        if (window_ != nullptr) DestroyWindow(window_);
    }
    PulseWindow(const PulseWindow&) = delete;
    PulseWindow& operator=(const PulseWindow&) = delete;

    HWND handle() const { return window_; }

    // Removes every queued pulse message and returns how many there were.
    int drain() const {
        int count = 0;
        MSG message;
        while (PeekMessageW(&message, window_, pulseMessage, pulseMessage, PM_REMOVE)) ++count;
        return count;
    }

    // Handles pulse messages as the editor does, for about the given time; returns
    // how many arrived.
    int pump(GuiPulse& pulse, DWORD milliseconds) const {
        int count = 0;
        const ULONGLONG end = GetTickCount64() + milliseconds;
        while (GetTickCount64() < end) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_POSTMESSAGE);
            MSG message;
            while (PeekMessageW(&message, window_, pulseMessage, pulseMessage, PM_REMOVE)) {
                pulse.acknowledge();
                ++count;
            }
        }
        return count;
    }

    // Waits up to the given time for the first pulse message; true when one came.
    bool awaitOne(GuiPulse& pulse, DWORD milliseconds) const {
        const ULONGLONG end = GetTickCount64() + milliseconds;
        while (GetTickCount64() < end) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_POSTMESSAGE);
            MSG message;
            if (PeekMessageW(&message, window_, pulseMessage, pulseMessage, PM_REMOVE)) {
                pulse.acknowledge();
                return true;
            }
        }
        return false;
    }

private:
    HWND window_ = nullptr;
};

TEST(GuiPulse, PostsToTheWindowWhileItsThreadHandlesThePulses) {
    PulseWindow window;
    ASSERT_NE(window.handle(), nullptr);
    GuiPulse pulse;
    ASSERT_TRUE(pulse.start(window.handle()));
    EXPECT_TRUE(pulse.running());
    EXPECT_FALSE(pulse.start(window.handle())) << "a running pulse is not started twice";
    // About 30 pulses in half a second; far fewer would mean the period or the
    // acknowledgement is broken.
    EXPECT_GE(window.pump(pulse, 500), 5);
    pulse.stop();
    EXPECT_FALSE(pulse.running());
}

TEST(GuiPulse, KeepsAtMostOneMessageQueuedWhileTheWindowThreadIsBusy) {
    PulseWindow window;
    GuiPulse pulse;
    ASSERT_TRUE(pulse.start(window.handle()));
    Sleep(300);  // the user-interface thread is busy: nothing is handled
    EXPECT_TRUE(pulse.pending());
    EXPECT_EQ(window.drain(), 1);

    // Without an acknowledgement nothing more is posted.
    Sleep(100);
    EXPECT_EQ(window.drain(), 0);
    pulse.acknowledge();
    EXPECT_TRUE(window.awaitOne(pulse, 2000));
    pulse.stop();
}

TEST(GuiPulse, StoppingJoinsTheThreadAndNothingArrivesAfterwards) {
    PulseWindow window;
    GuiPulse pulse;
    ASSERT_TRUE(pulse.start(window.handle()));
    EXPECT_TRUE(window.awaitOne(pulse, 2000));
    Sleep(50);
    pulse.stop();
    EXPECT_FALSE(pulse.pending()) << "stopping clears the pending flag";
    window.drain();
    Sleep(150);
    EXPECT_EQ(window.drain(), 0);

    // It starts again afterwards.
    ASSERT_TRUE(pulse.start(window.handle()));
    EXPECT_TRUE(window.awaitOne(pulse, 2000));
}

TEST(GuiPulse, StoppingAPulseThatNeverStartedOnlyClearsTheFlag) {
    GuiPulse pulse;
    pulse.stop();
    EXPECT_FALSE(pulse.running());
    EXPECT_FALSE(pulse.pending());
    EXPECT_FALSE(pulse.setPeriod(33)) << "only a running pulse can be re-armed";
}

TEST(GuiPulse, ReArmingChangesThePeriod) {
    PulseWindow window;
    GuiPulse pulse;
    ASSERT_TRUE(pulse.start(window.handle()));
    EXPECT_FALSE(pulse.setPeriod(0));
    ASSERT_TRUE(pulse.setPeriod(250));
    window.drain();
    pulse.acknowledge();
    // The first message after re-arming is due after 250 ms, not 16.
    EXPECT_EQ(window.pump(pulse, 120), 0);
    EXPECT_TRUE(window.awaitOne(pulse, 2000));
    ASSERT_TRUE(pulse.setPeriod(16));
    EXPECT_GE(window.pump(pulse, 500), 5);
}

TEST(GuiPulse, APostThatFailsLeavesNothingPending) {
    // A window that is gone: every post fails and is given up until the next expiry.
    HWND gone = nullptr;
    {
        PulseWindow window;
        gone = window.handle();
    }
    GuiPulse pulse;
    ASSERT_TRUE(pulse.start(gone));
    Sleep(100);
    // The flag is up for the instant of each failing post; a flag that stayed up would
    // stop the pulse for good, so it must be seen down between the attempts.
    int down = 0;
    for (int i = 0; i < 50; ++i) {
        if (!pulse.pending()) ++down;
        Sleep(2);
    }
    EXPECT_GT(down, 0);
}

} // namespace
} // namespace norvik::testing
