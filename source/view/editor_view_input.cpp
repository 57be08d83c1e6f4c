#include "view/editor_rules.h"
#include "view/editor_view.h"

namespace ambvst {

using namespace Steinberg;

namespace {

constexpr std::int16_t shiftModifier = 1 << 0;    // kShiftKey
constexpr std::int16_t commandModifier = 1 << 2;  // kCommandKey, the Ctrl key on Windows and Linux

} // namespace

void EditorView::pointerMove(float x, float y, bool fine) {
    int width = 0;
    int height = 0;
    clientSize(width, height);
    surface_.mouseMove(x, y, width, height, fine);
    // Hover changes show on the next tick.
    dirty_ = true;
}

// A press anywhere on the panel hands Space and Enter back to the host, also when it
// left the panel's focus where Tab had put it: after a click the user expects them to
// drive the host's transport.
bool EditorView::pointerDown(float x, float y) {
    int width = 0;
    int height = 0;
    clientSize(width, height);
    synchronize();
    keyboardFocus_ = false;
    const bool capture = surface_.mouseDown(x, y, width, height);
    refresh();
    return capture;
}

void EditorView::pointerUp() {
    surface_.mouseUp();
    refresh();
}

void EditorView::doubleClick(float x, float y) {
    int width = 0;
    int height = 0;
    clientSize(width, height);
    synchronize();
    keyboardFocus_ = false;
    surface_.doubleClick(x, y, width, height);
    refresh();
}

void EditorView::wheel(float x, float y, float notches) {
    int width = 0;
    int height = 0;
    clientSize(width, height);
    synchronize();
    // Turning the wheel over a control gives it the focus, and so the pointer's.
    if (surface_.wheel(x, y, width, height, notches)) keyboardFocus_ = false;
    refresh();
}

void EditorView::captureLost() { surface_.mouseUp(); }

bool EditorView::keyPressed(std::uint32_t code, bool shift, bool command) {
    if (code == 0) return false;
    if ((code == norvik::Surface::keySpace || code == norvik::Surface::keyEnter) && !keyboardFocus_) return false;
    synchronize();
    const bool used = surface_.key(code, shift, command);
    if (used && code == norvik::Surface::keyTab) keyboardFocus_ = true;
    if (used) refresh();
    return used;
}

tresult PLUGIN_API EditorView::onKeyDown(char16 key, int16 keyCode, int16 modifiers) {
    const std::uint32_t code = windowsKeyCode(static_cast<char16_t>(key), keyCode);
    const bool used = keyPressed(code, (modifiers & shiftModifier) != 0, (modifiers & commandModifier) != 0);
    if (used && code < usedHostKeys_.size()) usedHostKeys_.set(code);
    return used ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API EditorView::onKeyUp(char16 key, int16 keyCode, int16) {
    const std::uint32_t code = windowsKeyCode(static_cast<char16_t>(key), keyCode);
    if (code == 0 || code >= usedHostKeys_.size() || !usedHostKeys_.test(code)) return kResultFalse;
    usedHostKeys_.reset(code);
    return kResultTrue;
}

tresult PLUGIN_API EditorView::onFocus(TBool state) {
    if (state && windowExists()) {
        focusWindow();
    } else {
        surface_.mouseUp();
    }
    return kResultOk;
}

} // namespace ambvst
