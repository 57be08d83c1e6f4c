/*
 * Translates window messages and the host's key and focus calls into calls on the surface.
 * dispatch() finds the editor through the pointer kept in the window's user data and hands the
 * message to message(). Presses, wheel turns and keys first call synchronize(), so that the
 * surface acts on current parameter values, and then refresh() to show the result at once; mouse
 * moves only set dirty_ and leave drawing to the next tick or paint. Pulse and Win32 timer
 * messages both end in tick().
 */
#include "norvik/windows/view/editor_rules.h"
#include "norvik/windows/view/norvik_editor.h"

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

constexpr std::int16_t shiftModifier = 1 << 0;    // kShiftKey
constexpr std::int16_t commandModifier = 1 << 2;  // kCommandKey, the Ctrl key on Windows

} // namespace

LRESULT CALLBACK NorvikEditor::dispatch(HWND window, UINT message, WPARAM first, LPARAM second) {
    if (message == WM_NCCREATE) {
        auto* editor = static_cast<NorvikEditor*>(reinterpret_cast<CREATESTRUCTW*>(second)->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(editor));
        // Messages of the creation itself already need the handle.
        if (editor != nullptr) editor->window_ = window;
    }
    auto* editor = reinterpret_cast<NorvikEditor*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // The pointer was read above, so WM_NCDESTROY itself still reaches the editor, while later
    // messages go to the default procedure.
    if (message == WM_NCDESTROY) SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    if (editor == nullptr || editor->window_ != window) return DefWindowProcW(window, message, first, second);
    return editor->message(message, first, second);
}

LRESULT NorvikEditor::message(UINT message, WPARAM first, LPARAM second) {
    // The signed macros matter while the mouse is captured: left of the window x may be -5, which
    // an unsigned low word would turn into 65531. For messages without a position these two values
    // mean nothing.
    const float x = static_cast<float>(GET_X_LPARAM(second));
    const float y = static_cast<float>(GET_Y_LPARAM(second));
    int width = 0;
    int height = 0;
    clientSize(width, height);

    switch (message) {
    case WM_MOUSEMOVE:
        surface_.mouseMove(x, y, width, height, (GetKeyState(VK_SHIFT) & 0x8000) != 0);
        dirty_ = true;
        return 0;
    case WM_LBUTTONDOWN:
        synchronize();
        SetFocus(window_);
        // Capture is taken only when the surface accepted the press; it keeps a drag going outside
        // the window.
        if (surface_.mouseDown(x, y, width, height)) SetCapture(window_);
        refresh();
        return 0;
    case WM_LBUTTONUP:
        surface_.mouseUp();
        // ReleaseCapture() sends WM_CAPTURECHANGED, which calls mouseUp() again, so mouseUp() has
        // to accept a call with no gesture open.
        if (GetCapture() == window_) ReleaseCapture();
        refresh();
        return 0;
    case WM_LBUTTONDBLCLK:
        synchronize();
        surface_.doubleClick(x, y, width, height);
        refresh();
        return 0;
    case WM_MOUSEWHEEL: {
        synchronize();
        // Wheel messages carry screen coordinates, unlike the other mouse messages, hence the
        // conversion.
        POINT point{GET_X_LPARAM(second), GET_Y_LPARAM(second)};
        ScreenToClient(window_, &point);
        // A delta of -240 gives -2 notches; fine-grained wheels give fractions, such as 0.5 for
        // 60.
        const float notches = static_cast<float>(GET_WHEEL_DELTA_WPARAM(first)) / static_cast<float>(WHEEL_DELTA);
        surface_.wheel(static_cast<float>(point.x), static_cast<float>(point.y), width, height, notches);
        refresh();
        return 0;
    }
    case WM_CAPTURECHANGED:
    case WM_CANCELMODE:
        surface_.mouseUp();
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps{};
        if (HDC dc = BeginPaint(window_, &ps)) {
            paint(dc, ps.rcPaint);
            EndPaint(window_, &ps);
        }
        return 0;
    }
    case WM_ERASEBKGND:
        // Non-zero reports the background as erased, which avoids a flash before the store's
        // pixels are copied.
        return 1;
    case WM_PRINTCLIENT: {
        // Ending the hold makes paint() copy a newly rendered image rather than stretch the old
        // one.
        holdUntil_ = 0;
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

void NorvikEditor::showChanged(bool shown) {
    dirty_ = true;
    lastTick_ = GetTickCount64();
    timer(!shown ? hiddenPeriod : pulse_.running() ? fastPeriod : slowPeriod);
}

void NorvikEditor::refresh() {
    if (window_ == nullptr) return;
    // Input cuts a resize hold short, so its effect is visible immediately.
    holdUntil_ = 0;
    dirty_ = true;
    if (IsWindowVisible(window_)) {
        render(true);
    } else {
        // Nothing is rendered for an invisible window; dirty_ stays set and the next WM_PAINT does
        // the work.
        InvalidateRect(window_, nullptr, FALSE);
    }
}

tresult PLUGIN_API NorvikEditor::onKeyDown(char16 key, int16 keyCode, int16 modifiers) {
    const std::uint32_t code = windowsKeyCode(static_cast<char16_t>(key), keyCode);
    synchronize();
    const bool handled = surface_.key(code, (modifiers & shiftModifier) != 0, (modifiers & commandModifier) != 0);
    if (handled) refresh();
    // kResultFalse tells the host that the key was not used here.
    return handled ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API NorvikEditor::onFocus(TBool state) {
    if (state && window_ != nullptr) {
        SetFocus(window_);
    } else {
        // Losing focus ends an open gesture, as losing the capture does.
        surface_.mouseUp();
    }
    return kResultOk;
}

} // namespace ambvst
