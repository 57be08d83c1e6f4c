#pragma once

#include "norvik/editor/canvas.h"

namespace norvik {

class Surface;

// Bodies of the two overlay pages, drawn over the shared frame by Surface::drawOverlay.
void drawEqDetailPage(const Surface& surface, Canvas& canvas);
void drawSettingsPage(const Surface& surface, Canvas& canvas);

} // namespace norvik
