#pragma once

#include "norvik/cairo/cairo_backing.h"

#include <optional>
#include <vector>

namespace ambvst {

// The work area of the monitor a point of the root window is on: the monitor that holds
// the point (the nearest one when none does; the whole screen without monitors), less
// what the desktop's work area (_NET_WORKAREA, one rectangle for all monitors) leaves
// out of it. A desktop area that misses the monitor altogether is ignored, as desktops
// that span several monitors sometimes publish one that only fits the first.
norvik::PixelRect monitorWorkArea(const std::vector<norvik::PixelRect>& monitors, const norvik::PixelRect& screen,
                                  const std::optional<norvik::PixelRect>& desktopArea, int x, int y);

} // namespace ambvst
