#include "view/linux/norvik_editor.h"

#include "view/linux/x_keys.h"

#include <algorithm>
#include <cstdlib>

namespace ambvst {

using namespace Steinberg;

namespace {

// Core-protocol pointer buttons: 1 is the left button; 4 and 5 turn the wheel up and
// down, 6 and 7 tilt it left and right.
constexpr xcb_button_t leftButton = 1;
constexpr xcb_button_t wheelUp = 4;
constexpr xcb_button_t wheelDown = 5;

norvik::PixelRect united(const norvik::PixelRect& a, const norvik::PixelRect& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

} // namespace

void NorvikEditor::readEvents() {
    while (xcb_generic_event_t* event = window_.nextEvent(false)) {
        handle(*event);
        std::free(event);
        // Handling may have left the connection (a lost server).
        if (!window_.connected()) return;
    }
    if (window_.broken()) connectionLost();
}

void NorvikEditor::timerFired() {
    // Requests that wait for a reply read whatever events arrive meanwhile into the
    // queue, where the descriptor no longer announces them.
    while (xcb_generic_event_t* event = window_.nextEvent(true)) {
        handle(*event);
        std::free(event);
    }
    if (window_.broken()) {
        connectionLost();
        return;
    }
    tick();
}

// The display went away under the host: nothing can be drawn any more, and the run
// loop must not keep calling for a descriptor that is closed with the connection.
void NorvikEditor::connectionLost() {
    windowDetached();
    leaveRunLoop();
    window_.windowDestroyed();
}

void NorvikEditor::handle(const xcb_generic_event_t& event) {
    switch (event.response_type & 0x7F) {
    case 0:
        // An error for a request of ours, typically about a window the host destroyed
        // together with its own: nothing to do.
        break;
    case XCB_EXPOSE: {
        const auto& e = reinterpret_cast<const xcb_expose_event_t&>(event);
        exposed_ = united(exposed_, norvik::PixelRect{e.x, e.y, e.x + e.width, e.y + e.height});
        if (e.count == 0) {
            paint(exposed_);
            exposed_ = {};
        }
        break;
    }
    case XCB_BUTTON_PRESS:
        pointerButton(reinterpret_cast<const xcb_button_press_event_t&>(event), true);
        break;
    case XCB_BUTTON_RELEASE:
        pointerButton(reinterpret_cast<const xcb_button_press_event_t&>(event), false);
        break;
    case XCB_MOTION_NOTIFY: {
        const auto& e = reinterpret_cast<const xcb_motion_notify_event_t&>(event);
        pointerMove(e.event_x, e.event_y, (e.state & XCB_MOD_MASK_SHIFT) != 0);
        break;
    }
    case XCB_LEAVE_NOTIFY: {
        // Another client grabbed the pointer: the drag lost its capture.
        const auto& e = reinterpret_cast<const xcb_leave_notify_event_t&>(event);
        if (e.mode == XCB_NOTIFY_MODE_GRAB) captureLost();
        break;
    }
    case XCB_KEY_PRESS:
        key(reinterpret_cast<const xcb_key_press_event_t&>(event), true);
        break;
    case XCB_KEY_RELEASE:
        key(reinterpret_cast<const xcb_key_press_event_t&>(event), false);
        break;
    case XCB_FOCUS_OUT: {
        // The keyboard focus, which the window holds after the host's onFocus, went to
        // another window (not a passing keyboard grab, and not the pointer-root focus
        // that taking the focus replaces): an open drag ends, as deactivation cancels it
        // on Windows.
        const auto& e = reinterpret_cast<const xcb_focus_out_event_t&>(event);
        const bool normal = e.mode == XCB_NOTIFY_MODE_NORMAL || e.mode == XCB_NOTIFY_MODE_WHILE_GRABBED;
        const bool elsewhere = e.detail == XCB_NOTIFY_DETAIL_ANCESTOR || e.detail == XCB_NOTIFY_DETAIL_VIRTUAL ||
                               e.detail == XCB_NOTIFY_DETAIL_NONLINEAR ||
                               e.detail == XCB_NOTIFY_DETAIL_NONLINEAR_VIRTUAL;
        if (normal && elsewhere) captureLost();
        break;
    }
    case XCB_CONFIGURE_NOTIFY: {
        const auto& e = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
        if (e.window == window_.id()) {
            width_ = e.width;
            height_ = e.height;
        }
        break;
    }
    case XCB_MAP_NOTIFY:
    case XCB_UNMAP_NOTIFY: {
        const bool mapped = (event.response_type & 0x7F) == XCB_MAP_NOTIFY;
        if (mapped != mapped_) {
            mapped_ = mapped;
            showChanged(windowVisible());
        }
        break;
    }
    case XCB_VISIBILITY_NOTIFY: {
        const auto& e = reinterpret_cast<const xcb_visibility_notify_event_t&>(event);
        const bool obscured = e.state == XCB_VISIBILITY_FULLY_OBSCURED;
        if (obscured != obscured_) {
            obscured_ = obscured;
            showChanged(windowVisible());
        }
        break;
    }
    case XCB_DESTROY_NOTIFY: {
        const auto& e = reinterpret_cast<const xcb_destroy_notify_event_t&>(event);
        if (e.window == window_.id()) {
            // The host destroyed its window first, ours with it.
            windowDetached();
            window_.windowDestroyed();
        }
        break;
    }
    case XCB_MAPPING_NOTIFY:
        window_.keyboardMappingChanged(
            const_cast<xcb_mapping_notify_event_t*>(reinterpret_cast<const xcb_mapping_notify_event_t*>(&event)));
        break;
    default:
        break;
    }
}

void NorvikEditor::pointerButton(const xcb_button_press_event_t& event, bool pressed) {
    const float x = event.event_x;
    const float y = event.event_y;
    switch (event.detail) {
    case leftButton:
        if (!pressed) {
            pointerUp();
        } else if (clicks_.press(event.time, event.event_x, event.event_y)) {
            doubleClick(x, y);
        } else {
            // The server holds the pointer for this window until the button is released,
            // so the capture the model may ask for is already there. The keyboard focus
            // stays with the host.
            pointerDown(x, y);
        }
        break;
    case wheelUp:
    case wheelDown:
        if (pressed) wheel(x, y, event.detail == wheelUp ? 1.0f : -1.0f);
        break;
    default:
        // The middle and right buttons mean nothing to the panel; neither does the
        // horizontal wheel (buttons 6 and 7), as on Windows.
        break;
    }
}

// Keys the panel does not use belong to the host, as with onKeyDown, and go on to its
// window. Only keys the server delivered do: a key another client sent (a host whose
// socket widget hands its keys to the embedded window) came from the host already, and
// handing it back would bounce it between the two for ever.
void NorvikEditor::key(const xcb_key_press_event_t& event, bool pressed) {
    const bool fromServer = (event.response_type & 0x80) == 0;
    if (!pressed) {
        // A release whose press the host had (the pointer came over the panel while the
        // key was down) goes there as well.
        if (usedKeys_.test(event.detail)) {
            usedKeys_.reset(event.detail);
        } else if (fromServer) {
            window_.forwardKey(event);
        }
        return;
    }
    const bool shifted = (event.state & XCB_MOD_MASK_SHIFT) != 0;
    std::uint32_t keysym = window_.keysym(event.detail, shifted ? 1 : 0);
    if (keysym == 0) keysym = window_.keysym(event.detail, 0);
    const HostKeyEvent k = hostKey(keysym, event.state);
    if (keyPressed(windowsKeyCode(k.character, k.keyCode), shifted, (event.state & XCB_MOD_MASK_CONTROL) != 0)) {
        usedKeys_.set(event.detail);
    } else if (fromServer) {
        window_.forwardKey(event);
    }
}

} // namespace ambvst
