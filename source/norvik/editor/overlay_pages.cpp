#include "norvik/editor/overlay_pages.h"

#include "norvik/editor/overlay_widgets.h"
#include "norvik/editor/surface.h"

#include <string>

namespace norvik {

namespace {

constexpr std::int32_t eqDetailPage = 1;
constexpr std::int32_t settingsPage = 2;

} // namespace

// Only pages 1 and 2 are overlays; on the main panel (or an unknown page number)
// there is nothing to draw over it.
void Surface::drawOverlay(Canvas& canvas) const {
    static const std::string eqTitle = "MASTERING EQ / FREQUENCY & Q";
    static const std::string settingsTitle = "SETTINGS";
    if (page == eqDetailPage) {
        drawOverlayFrame(canvas, eqTitle);
        drawEqDetailPage(*this, canvas);
    } else if (page == settingsPage) {
        drawOverlayFrame(canvas, settingsTitle);
        drawSettingsPage(*this, canvas);
    }
}

} // namespace norvik
