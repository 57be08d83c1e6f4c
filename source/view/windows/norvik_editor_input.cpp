#include "view/editor_rules.h"
#include "view/windows/norvik_editor.h"
#include "view/windows/window_support.h"

#include <windowsx.h>

namespace ambvst {

using namespace Steinberg;

namespace {

#ifndef WM_DPICHANGED
constexpr UINT WM_DPICHANGED = 0x02E0;
#endif
#ifndef WM_DPICHANGED_AFTERPARENT
constexpr UINT WM_DPICHANGED_AFTERPARENT = 0x02E3;
#endif

} // namespace

LRESULT CALLBACK NorvikEditor::dispatch(HWND window, UINT message, WPARAM first, LPARAM second) {
    if (message == WM_NCCREATE) {
        auto* editor = static_cast<NorvikEditor*>(reinterpret_cast<CREATESTRUCTW*>(second)->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(editor));
        // Messages of the creation itself already need the handle.
        if (editor != nullptr) editor->window_ = window;
    }
    auto* editor = reinterpret_cast<NorvikEditor*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_NCDESTROY) SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    if (editor == nullptr || editor->window_ != window) return DefWindowProcW(window, message, first, second);
    return editor->message(message, first, second);
}

LRESULT NorvikEditor::message(UINT message, WPARAM first, LPARAM second) {
    const float x = static_cast<float>(GET_X_LPARAM(second));
    const float y = static_cast<float>(GET_Y_LPARAM(second));

    switch (message) {
    case WM_MOUSEMOVE:
        pointerMove(x, y, (GetKeyState(VK_SHIFT) & 0x8000) != 0);
        return 0;
    case WM_LBUTTONDOWN: {
        // The keyboard focus is the panel's for the gesture only: without a window that
        // had it, the host's window gets it afterwards.
        const HWND previous = SetFocus(window_);
        if (previous != window_) focusReturn_ = previous != nullptr ? previous : parent_;
        if (pointerDown(x, y)) SetCapture(window_);
        return 0;
    }
    case WM_LBUTTONUP:
        pointerUp();
        if (GetCapture() == window_) ReleaseCapture();
        giveFocusBack();
        return 0;
    case WM_LBUTTONDBLCLK:
        doubleClick(x, y);
        return 0;
    case WM_MOUSEWHEEL: {
        POINT point{GET_X_LPARAM(second), GET_Y_LPARAM(second)};
        ScreenToClient(window_, &point);
        const float notches = static_cast<float>(GET_WHEEL_DELTA_WPARAM(first)) / static_cast<float>(WHEEL_DELTA);
        wheel(static_cast<float>(point.x), static_cast<float>(point.y), notches);
        return 0;
    }
    case WM_CAPTURECHANGED:
    case WM_CANCELMODE:
        captureLost();
        giveFocusBack();
        return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
        return keyMessage(message, first, second);
    case WM_PAINT: {
        PAINTSTRUCT ps{};
        if (HDC dc = BeginPaint(window_, &ps)) {
            paint(dc, ps.rcPaint);
            EndPaint(window_, &ps);
        }
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_PRINTCLIENT: {
        int width = 0;
        int height = 0;
        clientSize(width, height);
        dropHold();
        synchronize();
        render(true);
        paint(reinterpret_cast<HDC>(first), RECT{0, 0, width, height});
        return 0;
    }
    case WM_SHOWWINDOW:
        // A status of zero means ShowWindow was called on this window itself.
        if (second != 0) showChanged(first != 0);
        break;
    case WM_DPICHANGED:
    case WM_DPICHANGED_AFTERPARENT:
        dpiChanged();
        return 0;
    case WM_TIMER:
        tick();
        return 0;
    default:
        if (message == norvik::pulseMessage) {
            pulse_.acknowledge();
            tick();
            return 0;
        }
        break;
    }
    return DefWindowProcW(window_, message, first, second);
}

LRESULT NorvikEditor::keyMessage(UINT message, WPARAM first, LPARAM second) {
    switch (message) {
    case WM_KEYDOWN: {
        const auto key = static_cast<std::uint32_t>(first);
        charsUsed_ = keyPressed(modelKeyCode(key), GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0);
        if (!charsUsed_) return toHost(message, first, second);
        if (key < usedKeys_.size()) usedKeys_.set(key);
        return 0;
    }
    case WM_KEYUP:
        // A release whose press the host had goes there as well.
        if (first < usedKeys_.size() && usedKeys_.test(first)) {
            usedKeys_.reset(first);
            return 0;
        }
        return toHost(message, first, second);
    case WM_CHAR:
        // The character of a key the panel used (Tab, Enter, Escape, Space) is spent.
        return charsUsed_ ? 0 : toHost(message, first, second);
    default:
        // The panel uses no system key (Alt combinations, F10).
        return toHost(message, first, second);
    }
}

// A host that hands its key messages on to the window it embeds sends this one straight
// back: what comes back while a key is on its way to the host is dropped, rather than
// bounced between the two windows until the stack runs out.
LRESULT NorvikEditor::toHost(UINT message, WPARAM first, LPARAM second) {
    const HWND parent = GetParent(window_);
    if (parent == nullptr) return DefWindowProcW(window_, message, first, second);
    if (forwardingKey_) return 0;
    forwardingKey_ = true;
    const LRESULT result = SendMessageW(parent, message, first, second);
    forwardingKey_ = false;
    return result;
}

void NorvikEditor::giveFocusBack() {
    const HWND target = focusReturn_;
    focusReturn_ = nullptr;
    if (target != nullptr && GetFocus() == window_ && IsWindow(target)) SetFocus(target);
}

void NorvikEditor::dpiChanged() {
    if (window_ == nullptr) return;
    followWindowScale(static_cast<float>(windowDpi(window_)) / static_cast<float>(USER_DEFAULT_SCREEN_DPI));
}

} // namespace ambvst
