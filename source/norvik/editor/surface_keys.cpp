#include "norvik/editor/surface.h"

namespace norvik {

namespace {

// Arrow-key steps in normalised units: fine with Shift, coarse with Ctrl.
constexpr double fineKeyStep = 0.0005;
constexpr double coarseKeyStep = 0.05;
constexpr double keyStep = 0.005;

} // namespace

bool Surface::key(std::uint32_t code, bool shift, bool command) {
    if (code == keyTab) {
        finishGesture();
        const auto n = static_cast<std::int32_t>(controls.size());
        const std::int32_t direction = shift ? -1 : 1;
        // Starting from no focus (-1), Tab looks at control 0 first and Shift+Tab at
        // control n - 2; the walk still visits every control once.
        std::int32_t j = focus;
        for (std::int32_t tries = 0; tries < n; ++tries) {
            j = ((j + direction + n) % n + n) % n;
            if (controls[static_cast<std::size_t>(j)].page == page && liveAtCentre(j)) {
                focus = j;
                return true;
            }
        }
        return false;
    }
    if (code == keyEscape && page != 0) {
        page = 0;
        focus = -1;
        return true;
    }

    // Everything else acts on the focused control, if it is still live.
    if (!liveAtCentre(focus)) {
        return false;
    }
    const bool dragControl = controls[static_cast<std::size_t>(focus)].kind == ControlKind::drag;
    const double s = shift ? fineKeyStep : (command ? coarseKeyStep : keyStep);
    switch (code) {
    case keyEnter:
    case keySpace:
        if (!dragControl) {
            activate(focus);
        }
        return true;
    case keyUp:
    case keyRight: step(focus, s); return true;
    case keyLeft:
    case keyDown: step(focus, -s); return true;
    case keyHome: step(focus, -1.0); return true;
    case keyEnd: step(focus, 1.0); return true;
    default: return false;
    }
}

} // namespace norvik
