#include "norvik/editor/procedural_panel.h"

#include "norvik/editor/surface.h"

#include <cstddef>
#include <string>

namespace norvik {

namespace {

const Control* controlAt(const Surface& surface, std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= surface.controls.size()) return nullptr;
    return &surface.controls[static_cast<std::size_t>(index)];
}

} // namespace

void drawProceduralPanel(const Surface& surface, Canvas& canvas) {
    using namespace procedural;
    drawChassis(canvas);
    drawHeader(surface, canvas);
    drawSectionPlates(canvas);
    drawInputSection(surface, canvas);
    drawEqSection(surface, canvas);
    drawThresholdSection(surface, canvas);
    drawAttenuationSection(surface, canvas);
    drawDitherSection(surface, canvas);
    drawSettingsSection(surface, canvas);
    drawOutputSection(surface, canvas);
    drawBottomStrip(surface, canvas);
    drawMakerCaption(canvas);
    drawEpilogue(surface, canvas);
}

namespace procedural {

void drawEpilogue(const Surface& surface, Canvas& canvas) {
    // The focus ring only marks a control that exists on the page shown: a control of a
    // closed overlay page keeps the focus index but is not on screen.
    if (const Control* focused = controlAt(surface, surface.focus); focused && focused->page == surface.page) {
        const Rect& r = focused->rect;
        canvas.box({r.x - 2.0f, r.y - 2.0f, r.w + 4.0f, r.h + 4.0f}, 2.0f, 0x00102020u, 0x00102020u, 0xffbce9ffu);
    }
    if (surface.page != 0) surface.drawOverlay(canvas);
    if (const Control* hovered = controlAt(surface, surface.hover); hovered && hovered->hint != nullptr) {
        canvas.text(hovered->hint, {72.0f, 774.0f, 1455.0f, 18.0f}, 10.0f, muted, false, alignCentre);
    }
}

} // namespace procedural

} // namespace norvik
