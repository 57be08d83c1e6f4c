#include "view/linux/screen_area.h"

#include <algorithm>
#include <limits>

namespace ambvst {

namespace {

// Squared distance from a point to a rectangle, 0 inside it.
long long distance(const norvik::PixelRect& r, int x, int y) {
    const long long dx = x < r.left ? r.left - x : x >= r.right ? x - r.right + 1 : 0;
    const long long dy = y < r.top ? r.top - y : y >= r.bottom ? y - r.bottom + 1 : 0;
    return dx * dx + dy * dy;
}

} // namespace

norvik::PixelRect monitorWorkArea(const std::vector<norvik::PixelRect>& monitors, const norvik::PixelRect& screen,
                                  const std::optional<norvik::PixelRect>& desktopArea, int x, int y) {
    norvik::PixelRect monitor = screen;
    long long nearest = std::numeric_limits<long long>::max();
    for (const norvik::PixelRect& m : monitors) {
        if (m.empty()) continue;
        // The first of monitors that overlap at the point wins (a mirrored pair).
        if (const long long d = distance(m, x, y); d < nearest) {
            nearest = d;
            monitor = m;
        }
    }
    if (!desktopArea) return monitor;
    const norvik::PixelRect area{std::max(monitor.left, desktopArea->left), std::max(monitor.top, desktopArea->top),
                                 std::min(monitor.right, desktopArea->right),
                                 std::min(monitor.bottom, desktopArea->bottom)};
    return area.empty() ? monitor : area;
}

} // namespace ambvst
