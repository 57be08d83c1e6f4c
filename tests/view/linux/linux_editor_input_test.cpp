#include "x_test_host.h"

#include "ambvst/recorded_gesture.h"
#include "norvik/editor/control_table.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace ambvst::testing {
namespace {

using namespace Steinberg;
using Kind = RecordingHandler::Kind;

class LinuxEditorInput : public LinuxEditorHost {
protected:
    void SetUp() override {
        LinuxEditorHost::SetUp();
        ASSERT_EQ(attach(), kResultOk);
    }
};

TEST_F(LinuxEditorInput, DragReachesTheControllerAsOneGesturePerThreshold) {
    const auto [x, y] = controlCentre(0);
    const double before = value(0);
    movePointer(x, y);
    button(1, true);
    movePointer(x, y - 30);
    // Outside the window the drag goes on: the server keeps the pointer for it.
    movePointer(x, -20);
    button(1, false);

    expectGesture(handler, 0);
    expectGesture(handler, 1);
    ASSERT_GE(handler.events.size(), 2u);
    EXPECT_EQ(handler.events[0], (RecordingHandler::Event{Kind::begin, 0, 0}));
    EXPECT_EQ(handler.events[1], (RecordingHandler::Event{Kind::begin, 1, 0}));
    EXPECT_GT(value(0), before) << "upwards raises the threshold";
    EXPECT_DOUBLE_EQ(handler.lastPerformed(0), value(0));
    EXPECT_DOUBLE_EQ(handler.lastPerformed(1), value(1));

    handler.events.clear();
    movePointer(x, y);
    EXPECT_TRUE(handler.events.empty()) << "moving without the button edits nothing";
}

TEST_F(LinuxEditorInput, WheelButtonsStepTheFaderUnderThePointer) {
    struct Case {
        unsigned button;
        int direction;
    };
    const auto [x, y] = controlCentre(0);
    movePointer(x, y);
    for (const Case c : {Case{4, 1}, Case{5, -1}, Case{6, 0}, Case{7, 0}}) {
        handler.events.clear();
        const double before = value(0);
        button(c.button, true);
        button(c.button, false);
        EXPECT_EQ(value(0) > before ? 1 : value(0) < before ? -1 : 0, c.direction) << "button " << c.button;
        if (c.direction != 0) {
            expectGesture(handler, 0);
        } else {
            EXPECT_TRUE(handler.events.empty()) << "the horizontal wheel moves nothing, button " << c.button;
        }
    }
}

TEST_F(LinuxEditorInput, DoubleClickReturnsTheFaderToItsDefault) {
    const double initial = value(0);
    setValue(0, 0.9);
    setValue(1, 0.9);
    const auto [x, y] = controlCentre(0);
    click(x, y);
    click(x, y);
    EXPECT_DOUBLE_EQ(value(0), initial);
    EXPECT_EQ(handler.kindsFor(0).back(), Kind::end);

    // Far enough apart in time, two clicks are two single clicks.
    setValue(0, 0.9);
    setValue(1, 0.9);
    click(x, y);
    pump(std::chrono::milliseconds(600));
    click(x, y);
    EXPECT_DOUBLE_EQ(value(0), 0.9);
}

TEST_F(LinuxEditorInput, KeysGoToTheModelAndTheRestToTheHost) {
    // A click gives the fader the panel's focus; the server hands the keys to the view
    // while the pointer is over it.
    const auto [x, y] = controlCentre(0);
    click(x, y);
    handler.events.clear();
    forwardedKeys();

    const double before = value(0);
    key(XK_Up);
    expectGesture(handler, 0);
    const double coarse = value(0) - before;
    EXPECT_GT(coarse, 0.0);
    handler.events.clear();
    key(XK_Up, true);
    expectGesture(handler, 0);
    EXPECT_LT(value(0) - before - coarse, coarse) << "Shift makes the step finer";
    // Only the Shift key, which means nothing alone, went on to the host.
    EXPECT_EQ(forwardedKeys(), std::vector<KeySym>{XK_Shift_L}) << "keys the panel used stay with it";

    handler.events.clear();
    key(XK_F1);
    key(XK_a);
    EXPECT_TRUE(handler.events.empty());
    EXPECT_EQ(forwardedKeys(), (std::vector<KeySym>{XK_F1, XK_a})) << "keys the panel does not use reach the host";
}

// In a host the space bar drives the transport: after a click it goes there, and the
// click leaves the keyboard focus with the host's window.
TEST_F(LinuxEditorInput, AfterAClickSpaceAndEnterReachTheHostUnlessTabFocusedTheControl) {
    XSetInputFocus(display, host, RevertToParent, CurrentTime);
    const auto [x, y] = controlCentre(norvik::ControlKind::toggle, 0);
    std::vector<norvik::Control> controls;
    norvik::appendPanelControls(controls);
    const auto id = static_cast<Vst::ParamID>(controls[controlIndex(norvik::ControlKind::toggle, 0)].id);
    const double before = value(id);
    click(x, y);
    const double clicked = value(id);
    ASSERT_NE(clicked, before) << "the click toggled it";
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    EXPECT_EQ(focus, host) << "the click left the keyboard focus with the host";
    forwarded();
    handler.events.clear();

    key(XK_space);
    key(XK_Return);
    EXPECT_EQ(forwarded(), (std::vector<ForwardedKey>{{XK_space, true}, {XK_space, false}, {XK_Return, true},
                                             {XK_Return, false}}));
    EXPECT_DOUBLE_EQ(value(id), clicked) << "Space and Enter did not click the focused toggle";
    EXPECT_TRUE(handler.events.empty());

    // The arrows keep acting on the control the click focused: Up clicks a toggle.
    key(XK_Up);
    EXPECT_NE(value(id), clicked);
    EXPECT_TRUE(forwarded().empty()) << "press and release of a key the panel used stay with it";

    // Tab and back: the focus is the same control, now from the keyboard.
    key(XK_Tab);
    key(XK_Tab, true);
    forwarded();
    const double tabbed = value(id);
    key(XK_space);
    EXPECT_NE(value(id), tabbed) << "Space clicks a control Tab focused";
    EXPECT_TRUE(forwarded().empty());

    // A key pressed while the pointer was over the host's own window is released over
    // the panel: the host gets the release of the press it had.
    movePointer(1690, 890);
    const KeyCode f2 = XKeysymToKeycode(display, XK_F2);
    XTestFakeKeyEvent(display, f2, True, CurrentTime);
    movePointer(x, y);
    XTestFakeKeyEvent(display, f2, False, CurrentTime);
    pump(std::chrono::milliseconds(30));
    EXPECT_EQ(forwarded(), (std::vector<ForwardedKey>{{XK_F2, false}}));
}

// A host whose socket widget hands its keys on to the embedded window sends them as
// events of its own: the view uses what it uses and sends nothing back, which would
// bounce the rest between the two for ever.
TEST_F(LinuxEditorInput, KeysTheHostSendsAreUsedAndNeverSentBack) {
    const std::pair<int, int> centre = controlCentre(0);
    const int x = centre.first;
    const int y = centre.second;
    click(x, y);
    forwarded();
    handler.events.clear();
    const auto send = [&](KeySym keysym, bool pressed) {
        XEvent event{};
        event.xkey.type = pressed ? KeyPress : KeyRelease;
        event.xkey.display = display;
        event.xkey.window = child();
        event.xkey.root = DefaultRootWindow(display);
        event.xkey.time = CurrentTime;
        event.xkey.x = x;
        event.xkey.y = y;
        event.xkey.keycode = XKeysymToKeycode(display, keysym);
        event.xkey.same_screen = True;
        XSendEvent(display, child(), False, pressed ? KeyPressMask : KeyReleaseMask, &event);
    };
    const double before = value(0);
    for (const KeySym keysym : {XK_Up, XK_F3, XK_space}) {
        send(keysym, true);
        send(keysym, false);
    }
    pump(std::chrono::milliseconds(50));
    expectGesture(handler, 0);
    EXPECT_GT(value(0), before) << "Up stepped the focused fader";
    EXPECT_TRUE(forwarded().empty());
}

TEST_F(LinuxEditorInput, SnapshotControlsReachTheControllerAsGroupEdits) {
    const auto [bx, by] = controlCentre(norvik::ControlKind::recall, 1);
    const auto [ax, ay] = controlCentre(norvik::ControlKind::recall, 0);
    const auto [cx, cy] = controlCentre(norvik::ControlKind::copy, 0);
    const double initial = value(0);
    setValue(0, 0.25);

    click(bx, by);
    ASSERT_FALSE(handler.events.empty());
    EXPECT_EQ(handler.events.front().kind, Kind::startGroup);
    EXPECT_EQ(handler.events.back().kind, Kind::finishGroup);
    EXPECT_DOUBLE_EQ(value(0), initial) << "B still holds the settings it started with";

    click(ax, ay);
    EXPECT_DOUBLE_EQ(value(0), 0.25) << "A kept the settings left behind";
    click(cx, cy);
    click(bx, by);
    EXPECT_DOUBLE_EQ(value(0), 0.25) << "the copy made B equal to A";
}

TEST_F(LinuxEditorInput, HostFocusLossEndsAGesture) {
    const auto [x, y] = controlCentre(0);
    movePointer(x, y);
    button(1, true);
    movePointer(x, y - 30);
    EXPECT_EQ(view->onFocus(false), kResultOk);
    expectGesture(handler, 0);
    button(1, false);
    EXPECT_EQ(view->onKeyDown(0, 40 /* KEY_F1 */, 0), kResultFalse);
}

} // namespace
} // namespace ambvst::testing
