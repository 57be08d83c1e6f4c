#include "norvik/editor/procedural_panel.h"
#include "norvik/editor/surface.h"

namespace norvik {

// Kept apart from both renderings: this is the only place that picks one of them.
void Surface::draw(Canvas& canvas, int width, int height) const {
    canvas.begin(width, height, logicalWidth, logicalHeight);
    // Image 0 is the panel background; asking for it only tells whether artwork exists.
    if (canvas.image(0, Rect{0.0f, 0.0f, logicalWidth, logicalHeight})) {
        drawTitanium(canvas);
        return;
    }
    drawProceduralPanel(*this, canvas);
}

} // namespace norvik
