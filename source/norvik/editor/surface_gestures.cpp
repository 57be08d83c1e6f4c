#include "norvik/editor/surface.h"

#include <algorithm>
#include <cmath>

namespace norvik {

namespace {

constexpr std::uint32_t thresholdId = 0;
constexpr std::uint32_t secondThresholdId = 1;
constexpr std::uint32_t inputLeftId = 3;
constexpr std::uint32_t inputRightId = 4;
constexpr std::size_t inputGangIndex = 5;

// Logical units of vertical travel that cover the whole range.
constexpr double dragRange = 300.0;
constexpr double fineDragRange = 3000.0;

// One wheel notch, in normalised units.
constexpr double wheelStep = 0.005;

} // namespace

void Surface::start(std::uint32_t id) {
    if (activeCount >= activeIds.size()) {
        return;  // a gesture holds at most three parameters
    }
    activeIds[activeCount++] = id;
    if (onBeginEdit) onBeginEdit(id);
}

void Surface::set(std::uint32_t id, double v) {
    // A non-finite value would reach the host as an edit; it is dropped instead.
    if (!std::isfinite(v)) {
        return;
    }
    v = std::clamp(v, 0.0, 1.0);
    if (id < static_cast<std::uint32_t>(ambrel::parameterCount)) {
        legacyValues[id] = v;
    } else if (const int index = extraIndex(id); index >= 0) {
        extraValues[static_cast<std::size_t>(index)] = v;
    }
    if (onValue) onValue(id, v);
}

void Surface::finishGesture() {
    // The gesture is closed before the callbacks run, so that one of them may open
    // the next gesture without losing an end.
    const auto ids = activeIds;
    const std::uint32_t count = activeCount;
    activeCount = 0;
    dragIndex = -1;
    for (std::uint32_t k = 0; k < count; ++k) {
        if (onEndEdit) onEndEdit(ids[k]);
    }
}

void Surface::setAllActive(double v) {
    for (std::uint32_t k = 0; k < activeCount; ++k) {
        set(activeIds[k], v);
    }
}

// The threshold pair always moves together; the input trims do while "Input Gang" is on.
void Surface::openLinked(std::uint32_t id) {
    if (id == thresholdId) {
        start(secondThresholdId);
    } else if ((id == inputLeftId || id == inputRightId) && legacyValues[inputGangIndex] >= 0.5) {
        start(id == inputLeftId ? inputRightId : inputLeftId);
    }
}

bool Surface::mouseDown(float px, float py, int width, int height) {
    finishGesture();
    const LogicalPoint p = logical(px, py, width, height);
    const std::int32_t index = hit(p.x, p.y);
    if (index < 0) {
        return false;
    }
    focus = index;
    const Control& c = controls[static_cast<std::size_t>(index)];
    if (c.kind != ControlKind::drag) {
        activate(index);
        return true;
    }
    const std::uint32_t r = resolvedEqParameter(static_cast<std::uint32_t>(c.id));
    dragIndex = index;
    dragStartY = p.y;
    dragStartValue = stored(r);
    start(r);
    openLinked(r);
    return true;
}

void Surface::mouseMove(float px, float py, int width, int height, bool fine) {
    const LogicalPoint p = logical(px, py, width, height);
    hover = hit(p.x, p.y);
    if (dragIndex < 0 || activeCount == 0) {
        return;
    }
    // Distances are measured in logical units, so the feel does not depend on the
    // window's scale.
    const float travel = dragStartY - p.y;
    const double range = fine ? fineDragRange : dragRange;
    setAllActive(std::clamp(dragStartValue + static_cast<double>(travel) / range, 0.0, 1.0));
}

void Surface::mouseUp() { finishGesture(); }

void Surface::doubleClick(float px, float py, int width, int height) {
    const LogicalPoint p = logical(px, py, width, height);
    const std::int32_t index = hit(p.x, p.y);
    if (index < 0 || controls[static_cast<std::size_t>(index)].kind != ControlKind::drag) {
        return;
    }
    mouseDown(px, py, width, height);
    // Each linked parameter returns to its own default.
    for (std::uint32_t k = 0; k < activeCount; ++k) {
        set(activeIds[k], std::clamp(initial(activeIds[k]), 0.0, 1.0));
    }
    finishGesture();
}

bool Surface::wheel(float px, float py, int width, int height, float notches) {
    if (!std::isfinite(notches)) {
        return false;
    }
    const LogicalPoint p = logical(px, py, width, height);
    const std::int32_t index = hit(p.x, p.y);
    if (index < 0 || controls[static_cast<std::size_t>(index)].kind != ControlKind::drag) {
        return false;
    }
    focus = index;
    step(index, static_cast<double>(notches) * wheelStep);
    return true;
}

void Surface::step(std::int32_t index, double delta) {
    if (!validIndex(index)) {
        return;
    }
    const Control& c = controls[static_cast<std::size_t>(index)];
    if (c.kind != ControlKind::drag) {
        activate(index);
        return;
    }
    // A click at the control's centre in a window the size of the panel opens the
    // gesture exactly as the pointer would, linked parameters included.
    mouseDown(c.rect.x + 0.5f * c.rect.w, c.rect.y + 0.5f * c.rect.h, static_cast<int>(logicalWidth),
              static_cast<int>(logicalHeight));
    setAllActive(std::clamp(value(static_cast<std::uint32_t>(c.id)) + delta, 0.0, 1.0));
    finishGesture();
}

} // namespace norvik
