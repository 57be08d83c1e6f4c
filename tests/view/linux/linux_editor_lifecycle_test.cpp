#include "x_test_host.h"

#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

#include <X11/Xutil.h>

#include <cstdint>

namespace ambvst::testing {
namespace {

using namespace Steinberg;

void* windowHandle(Window window) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(window)); }

using LinuxEditorLifecycle = LinuxEditorHost;

TEST_F(LinuxEditorLifecycle, OffersTheViewOnlyForX11EmbedWindows) {
    EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultTrue);
    for (FIDString other : {kPlatformTypeHWND, kPlatformTypeNSView, kPlatformTypeHIView, "x11embedwindowid", ""}) {
        EXPECT_EQ(view->isPlatformTypeSupported(other), kResultFalse) << other;
    }
    EXPECT_EQ(view->isPlatformTypeSupported(nullptr), kResultFalse);
    EXPECT_EQ(controller->createView("other"), nullptr);

    FUnknownPtr<IPlugViewContentScaleSupport> scaling(view);
    EXPECT_TRUE(scaling);
    EXPECT_EQ(view->canResize(), kResultTrue);
}

TEST_F(LinuxEditorLifecycle, AttachRefusesWhatItCannotUse) {
    EXPECT_EQ(view->attached(windowHandle(host), kPlatformTypeHWND), kResultFalse);
    EXPECT_EQ(view->attached(windowHandle(host), nullptr), kResultFalse);
    EXPECT_EQ(view->attached(nullptr, kPlatformTypeX11EmbedWindowID), kResultFalse);
    // A window ID the server does not know.
    EXPECT_EQ(view->attached(windowHandle(host + 0x1000), kPlatformTypeX11EmbedWindowID), kResultFalse);

    // Nothing would read the window's events without the host's run loop.
    frame.offerRunLoop = false;
    EXPECT_EQ(attach(), kResultFalse);
    view->setFrame(nullptr);
    EXPECT_EQ(attach(), kResultFalse);
    EXPECT_EQ(child(), 0u);
    EXPECT_EQ(frame.loop.eventHandlerCount(), 0u);
    EXPECT_EQ(frame.loop.timerCount(), 0u);

    view->setFrame(&frame);
    frame.offerRunLoop = true;
    ASSERT_EQ(attach(), kResultOk);
    const Window window = child();
    ASSERT_NE(window, 0u);
    EXPECT_EQ(view->attached(windowHandle(host), kPlatformTypeX11EmbedWindowID), kResultFalse) << "already attached";
    EXPECT_EQ(frame.loop.eventHandlerCount(), 1u);
    EXPECT_EQ(frame.loop.timerCount(), 1u);

    char* name = nullptr;
    ASSERT_NE(XFetchName(display, window, &name), 0);
    EXPECT_STREQ(name, "NORVIK QUENMAR MASTERING LIMITER");
    XFree(name);
    EXPECT_EQ(windowSize(), (std::pair{1600, 800}));
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    EXPECT_EQ(attributes.map_state, IsViewable);
}

TEST_F(LinuxEditorLifecycle, RemovedLeavesNoHandlerTimerOrWindow) {
    ASSERT_EQ(attach(), kResultOk);
    ASSERT_NE(child(), 0u);
    EXPECT_EQ(view->removed(), kResultOk);
    XSync(display, False);
    EXPECT_EQ(child(), 0u);
    EXPECT_EQ(frame.loop.eventHandlerCount(), 0u);
    EXPECT_EQ(frame.loop.timerCount(), 0u);
    EXPECT_EQ(view->removed(), kResultOk) << "a second removal changes nothing";

    // Attached again, the view works as before.
    ASSERT_EQ(attach(), kResultOk);
    ASSERT_NE(child(), 0u);
    const auto [x, y] = controlCentre(0);
    movePointer(x, y);
    button(1, true);
    movePointer(x, y - 40);
    button(1, false);
    ASSERT_FALSE(handler.events.empty());
    EXPECT_EQ(handler.events.back().kind, RecordingHandler::Kind::end);

    // Released while attached, it takes everything away with it.
    view = nullptr;
    XSync(display, False);
    EXPECT_EQ(child(), 0u);
    EXPECT_EQ(frame.loop.eventHandlerCount(), 0u);
    EXPECT_EQ(frame.loop.timerCount(), 0u);
}

TEST_F(LinuxEditorLifecycle, SurvivesAHostThatDestroysItsWindowFirst) {
    ASSERT_EQ(attach(), kResultOk);
    XDestroyWindow(display, host);
    host = socket = 0;
    frame.hostWindow = frame.socketWindow = 0;
    // Events, ticks and repaints with the window gone; a resize and a UI Scale change that
    // would touch it.
    pump(std::chrono::milliseconds(100));
    ViewRect larger{0, 0, 2000, 1000};
    EXPECT_EQ(view->onSize(&larger), kResultOk);
    EXPECT_EQ(view->onFocus(true), kResultOk);
    pump(std::chrono::milliseconds(100));
    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_EQ(frame.loop.eventHandlerCount(), 0u);
    EXPECT_EQ(frame.loop.timerCount(), 0u);
}

} // namespace
} // namespace ambvst::testing
