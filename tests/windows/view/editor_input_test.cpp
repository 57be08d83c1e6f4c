#include "editor_host.h"

#include "ambvst/recorded_gesture.h"

#include <windowsx.h>

#include <algorithm>
#include <iterator>
#include <vector>

namespace ambvst::testing {
namespace {

using namespace Steinberg;
using Kind = RecordingHandler::Kind;

LPARAM position(POINT p) { return MAKELPARAM(p.x, p.y); }

class EditorInput : public EditorHost {
protected:
    void SetUp() override { ASSERT_EQ(attach(), kResultOk); }
};

TEST_F(EditorInput, ThresholdDragReachesTheHostForBothThresholds) {
    const POINT centre = controlCentre(0);
    const double before = value(0);
    send(WM_LBUTTONDOWN, MK_LBUTTON, position(centre));
    EXPECT_EQ(GetCapture(), child);
    send(WM_MOUSEMOVE, MK_LBUTTON, position({centre.x, centre.y - 30}));
    send(WM_MOUSEMOVE, MK_LBUTTON, position({centre.x, centre.y - 60}));
    send(WM_LBUTTONUP, 0, position({centre.x, centre.y - 60}));
    EXPECT_EQ(GetCapture(), nullptr);

    expectGesture(handler, 0);
    expectGesture(handler, 1);
    ASSERT_GE(handler.events.size(), 2u);
    EXPECT_EQ(handler.events[0], (RecordingHandler::Event{Kind::begin, 0, 0}));
    EXPECT_EQ(handler.events[1], (RecordingHandler::Event{Kind::begin, 1, 0}));
    // Upwards raises the threshold; the controller's parameter holds what the host heard.
    EXPECT_GT(value(0), before);
    EXPECT_DOUBLE_EQ(handler.lastPerformed(0), value(0));
    EXPECT_DOUBLE_EQ(handler.lastPerformed(1), value(1));
    EXPECT_DOUBLE_EQ(surface().legacyValues[0], value(0));
}

TEST_F(EditorInput, LosingTheCaptureEndsTheGesture) {
    const POINT centre = controlCentre(0);
    send(WM_LBUTTONDOWN, MK_LBUTTON, position(centre));
    send(WM_MOUSEMOVE, MK_LBUTTON, position({centre.x, centre.y - 30}));
    send(WM_CAPTURECHANGED, 0, 0);
    expectGesture(handler, 0);
    expectGesture(handler, 1);
}

TEST_F(EditorInput, WheelStepsTheFaderUnderThePointer) {
    struct Case {
        short delta;
        int direction;
    };
    for (const Case c : {Case{WHEEL_DELTA, 1}, Case{-2 * WHEEL_DELTA, -1}}) {
        handler.events.clear();
        POINT screen = controlCentre(0);
        ClientToScreen(child, &screen);
        const double before = value(0);
        send(WM_MOUSEWHEEL, MAKEWPARAM(0, c.delta), position(screen));
        expectGesture(handler, 0);
        expectGesture(handler, 1);
        EXPECT_EQ(value(0) > before ? 1 : value(0) < before ? -1 : 0, c.direction) << c.delta;
    }
}

TEST_F(EditorInput, DoubleClickReturnsTheFaderToItsDefault) {
    const double initial = value(0);
    setValue(0, 0.9);
    setValue(1, 0.9);
    send(WM_LBUTTONDBLCLK, MK_LBUTTON, position(controlCentre(0)));
    expectGesture(handler, 0);
    EXPECT_DOUBLE_EQ(value(0), initial);
}

TEST_F(EditorInput, KeysMoveTheFocusAndStepTheFocusedControl) {
    constexpr int16 tab = 2, up = 12, f1 = 40;
    constexpr int16 shift = 1 << 0;
    // Tab walks the controls; it reaches the threshold fader within one round.
    for (std::size_t k = 0; k < surface().controls.size(); ++k) {
        EXPECT_EQ(view->onKeyDown(0, tab, 0), kResultTrue);
        const norvik::Control& focused = surface().controls[static_cast<std::size_t>(surface().focus)];
        if (focused.id == 0 && focused.kind == norvik::ControlKind::drag) break;
    }
    const Vst::ParamID id = 0;
    ASSERT_EQ(surface().controls[static_cast<std::size_t>(surface().focus)].id, 0);
    EXPECT_TRUE(handler.events.empty()) << "moving the focus edits nothing";

    const double before = value(id);
    EXPECT_EQ(view->onKeyDown(0, up, 0), kResultTrue);
    expectGesture(handler, id);
    const double coarse = value(id) - before;
    EXPECT_GT(coarse, 0.0);

    handler.events.clear();
    EXPECT_EQ(view->onKeyDown(0, up, shift), kResultTrue);
    EXPECT_LT(value(id) - before - coarse, coarse) << "Shift makes the step finer";

    handler.events.clear();
    EXPECT_EQ(view->onKeyDown(0, f1, 0), kResultFalse);
    EXPECT_EQ(view->onKeyDown(u'a', 0, 0), kResultFalse);
    EXPECT_TRUE(handler.events.empty());
}

// In a host the space bar drives the transport: after a click it goes to the host's
// window, and so does every key the panel does not use; the click takes the keyboard
// focus for its gesture only.
TEST_F(EditorInput, AfterAClickUnusedKeysReachTheHostsWindow) {
    constexpr int16 keySpace = 7, keyReturn = 4;
    const POINT toggle = controlCentre(norvik::ControlKind::toggle, 0);
    const auto id = static_cast<Vst::ParamID>(
        std::find_if(surface().controls.begin(), surface().controls.end(), [](const norvik::Control& c) {
            return c.kind == norvik::ControlKind::toggle && c.option == 0 && c.page == 0;
        })->id);
    SetFocus(host);
    ASSERT_EQ(GetFocus(), host);
    const double before = value(id);
    send(WM_LBUTTONDOWN, MK_LBUTTON, position(toggle));
    EXPECT_EQ(GetFocus(), child) << "the gesture has the keyboard";
    send(WM_LBUTTONUP, 0, position(toggle));
    EXPECT_EQ(GetFocus(), host) << "and gives it back";
    const double clicked = value(id);
    ASSERT_NE(clicked, before);
    hostKeys();
    handler.events.clear();

    // Space with its character, F1, and Alt+X as the window receives them.
    const KeyMessage unused[] = {
        {WM_KEYDOWN, VK_SPACE, 0x00390001},    {WM_CHAR, ' ', 0x00390001},
        {WM_KEYUP, VK_SPACE, 0xC0390001},      {WM_KEYDOWN, VK_F1, 0x003B0001},
        {WM_KEYUP, VK_F1, 0xC03B0001},         {WM_SYSKEYDOWN, 'X', 0x202D0001},
        {WM_SYSCHAR, 'x', 0x202D0001},         {WM_SYSKEYUP, 'X', 0xE02D0001},
        {WM_KEYDOWN, VK_RETURN, 0x001C0001},   {WM_CHAR, '\r', 0x001C0001},
        {WM_KEYUP, VK_RETURN, 0xC01C0001},
    };
    for (const KeyMessage& m : unused) send(m.message, m.first, m.second);
    EXPECT_EQ(hostKeys(), std::vector<KeyMessage>(std::begin(unused), std::end(unused)));
    EXPECT_DOUBLE_EQ(value(id), clicked) << "Space and Enter did not click the focused toggle";
    // The same through a host that hands its keys to the view.
    EXPECT_EQ(view->onKeyDown(u' ', keySpace, 0), kResultFalse);
    EXPECT_EQ(view->onKeyUp(u' ', keySpace, 0), kResultFalse);
    EXPECT_EQ(view->onKeyDown(0, keyReturn, 0), kResultFalse);
    EXPECT_DOUBLE_EQ(value(id), clicked);
    EXPECT_TRUE(handler.events.empty());

    // The arrows keep acting on the control the click focused: Up clicks a toggle.
    send(WM_KEYDOWN, VK_UP, 0x01480001);
    send(WM_KEYUP, VK_UP, 0xC1480001);
    EXPECT_NE(value(id), clicked);
    EXPECT_TRUE(hostKeys().empty()) << "press and release of a key the panel used stay with it";
}

// A host that hands every key it gets on to the window it embeds sends the keys the view
// passed to it straight back: they reach the host once and are not bounced again.
TEST_F(EditorInput, KeysTheHostSendsBackAreNotBouncedAgain) {
    relayHostKeysTo(child);
    const KeyMessage f1{WM_KEYDOWN, VK_F1, 0x003B0001};
    send(f1.message, f1.first, f1.second);
    relayHostKeysTo(nullptr);
    EXPECT_EQ(hostKeys(), std::vector<KeyMessage>{f1});
}

TEST_F(EditorInput, SpaceAndEnterClickAControlTheKeyboardFocused) {
    constexpr int16 keyTab = 2, keySpace = 7, keyF1 = 40;
    constexpr int16 shift = 1 << 0;
    const POINT toggle = controlCentre(norvik::ControlKind::toggle, 0);
    click(toggle);
    const std::int32_t focused = surface().focus;
    const auto id = static_cast<Vst::ParamID>(surface().controls[static_cast<std::size_t>(focused)].id);
    // Tab and back: the same control, now focused from the keyboard.
    EXPECT_EQ(view->onKeyDown(0, keyTab, 0), kResultTrue);
    EXPECT_EQ(view->onKeyDown(0, keyTab, shift), kResultTrue);
    ASSERT_EQ(surface().focus, focused);

    double shown = value(id);
    EXPECT_EQ(view->onKeyDown(u' ', keySpace, 0), kResultTrue);
    EXPECT_NE(value(id), shown);
    EXPECT_EQ(view->onKeyUp(u' ', keySpace, 0), kResultTrue) << "the release of a used key is the panel's";
    EXPECT_EQ(view->onKeyUp(u' ', keySpace, 0), kResultFalse) << "only once";
    EXPECT_EQ(view->onKeyUp(0, keyF1, 0), kResultFalse);

    // Enter in the window, with the character it makes.
    hostKeys();
    shown = value(id);
    send(WM_KEYDOWN, VK_RETURN, 0x001C0001);
    send(WM_CHAR, '\r', 0x001C0001);
    send(WM_KEYUP, VK_RETURN, 0xC01C0001);
    EXPECT_NE(value(id), shown);
    EXPECT_TRUE(hostKeys().empty());

    // A press anywhere on the panel, even beside every control, gives them back to the host.
    const norvik::LogicalPoint corner = norvik::Surface::logical(2, 2, 1600, 800);
    ASSERT_EQ(surface().hit(corner.x, corner.y), -1);
    click(POINT{2, 2});
    ASSERT_EQ(surface().focus, focused);
    shown = value(id);
    EXPECT_EQ(view->onKeyDown(u' ', keySpace, 0), kResultFalse);
    EXPECT_DOUBLE_EQ(value(id), shown);
}

TEST_F(EditorInput, LosingTheHostFocusEndsAGesture) {
    const POINT centre = controlCentre(0);
    send(WM_LBUTTONDOWN, MK_LBUTTON, position(centre));
    send(WM_MOUSEMOVE, MK_LBUTTON, position({centre.x, centre.y - 30}));
    EXPECT_EQ(view->onFocus(false), kResultOk);
    expectGesture(handler, 0);
    EXPECT_EQ(view->onFocus(true), kResultOk);
    EXPECT_EQ(GetFocus(), child);
}

TEST_F(EditorInput, SnapshotControlsReachTheControllerAndShowAtOnce) {
    click(controlCentre(norvik::ControlKind::recall, 1));
    EXPECT_EQ(controller->snapshotSlot(), 1);
    EXPECT_EQ(surface().snapshotSlot, 1) << "shown without waiting for a tick";

    setValue(0, 0.25);
    click(controlCentre(norvik::ControlKind::copy, 0));
    EXPECT_EQ(controller->snapshot(0), controller->snapshot(1));
    EXPECT_DOUBLE_EQ(controller->snapshot(0)[0], 0.25);

    click(controlCentre(norvik::ControlKind::recall, 0));
    EXPECT_EQ(controller->snapshotSlot(), 0);
    EXPECT_EQ(surface().snapshotSlot, 0);
    EXPECT_DOUBLE_EQ(value(0), 0.25) << "A holds the copied settings";
}

} // namespace
} // namespace ambvst::testing
