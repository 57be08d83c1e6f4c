#include "norvik/editor/surface.h"

#include "norvik/dsp/oversampling_factor.h"

#include <algorithm>
#include <cmath>

namespace norvik {

namespace {

constexpr std::uint32_t ditherOffId = 8;  // "Dither YES / NO": 0 switches the legacy dither on
constexpr std::uint32_t tpdfTargetId = 321;

// Number of oversampling choices the sample rate allows: 1x, 2x, 4x or fewer.
unsigned factorChoices(double rate) {
    switch (maximumFactor(rate)) {
    case 4: return 3;
    case 2: return 2;
    default: return 1;
    }
}

// A stored value as a position on a selector of `last` + 1 evenly spaced steps.
unsigned position(double current, unsigned last) {
    const double c = std::isfinite(current) ? std::clamp(current, 0.0, 1.0) : 0.0;
    return static_cast<unsigned>(std::lround(c * last));
}

} // namespace

double Surface::nextValue(const Control& control, double c) const {
    switch (control.kind) {
    case ControlKind::toggle: return c < 0.5 ? 1.0 : 0.0;
    case ControlKind::choice: return control.option;
    case ControlKind::scaleCycle: return ((position(c, 4) + 1) % 5) * 0.25;
    case ControlKind::bankCycle: return ((position(c, 2) + 1) % 3) * 0.5;
    case ControlKind::factorCycle: return ((position(c, 2) + 1) % factorChoices(hostSampleRate)) * 0.5;
    default: return c;
    }
}

void Surface::activate(std::int32_t index) {
    finishGesture();
    if (!validIndex(index)) {
        return;
    }
    const Control& control = controls[static_cast<std::size_t>(index)];
    switch (control.kind) {
    case ControlKind::recall:
        if (onSnapshot) onSnapshot(static_cast<std::int32_t>(control.option));
        return;
    case ControlKind::copy:
        if (onSnapshot) onSnapshot(snapshotCopy);
        return;
    case ControlKind::pageSwitch:
        page = static_cast<std::int32_t>(control.option);
        focus = -1;
        hover = -1;
        return;
    case ControlKind::drag:
        return;  // dragged, never clicked
    default:
        break;
    }

    const std::uint32_t target = resolvedEqParameter(static_cast<std::uint32_t>(control.id));
    activeIds[0] = target;
    activeCount = 1;
    if (onBeginEdit) onBeginEdit(target);

    // Choosing a TPDF target switches the dither on, in the same gesture.
    if (target == tpdfTargetId && legacyValues[ditherOffId] >= 0.5) {
        start(ditherOffId);
        legacyValues[ditherOffId] = 0.0;
        if (onValue) onValue(ditherOffId, 0.0);
    }

    set(target, nextValue(control, value(target)));
    finishGesture();
}

} // namespace norvik
