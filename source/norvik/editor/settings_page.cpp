#include "norvik/editor/number_format.h"
#include "norvik/editor/overlay_pages.h"
#include "norvik/editor/overlay_widgets.h"
#include "norvik/editor/panel_readings.h"
#include "norvik/editor/surface.h"

#include <string>

namespace norvik {

namespace {

constexpr std::uint32_t captionColour = 0xFFE8E7DEu;
constexpr std::uint32_t noteColour = 0xFFBCC1B9u;

double extraValue(const Surface& surface, int index) { return surface.extraValues[static_cast<std::size_t>(index)]; }

// One settings row: the caption on the left and its button on the right, the button
// five units higher than the caption box.
void drawSection(Canvas& canvas, float captionY, const std::string& caption, ButtonState state,
                 const std::string& label) {
    canvas.text(caption, Rect{391.0f, captionY, 280.0f, 32.0f}, 17.0f, captionColour, false, alignLeft);
    drawRaisedButton(canvas, Rect{700.0f, captionY - 5.0f, 380.0f, 42.0f}, state, label);
}

} // namespace

void drawSettingsPage(const Surface& surface, Canvas& canvas) {
    static const std::string oversampling = "OVERSAMPLING";
    static const std::string lookahead = "LOOKAHEAD";
    static const std::string metering = "METERING";
    static const std::string uiScale = "UI SCALE";
    static const std::string notImplemented = "Not implemented";
    static const std::string rms = "RMS";
    static const std::string peak = "PEAK";
    static const std::string note =
        "Lookahead remains unavailable. Oversampling path switches are crossfaded; host latency is reported.";

    std::string label;
    appendNumber(label, oversamplingFactor(surface), 0);
    label += 'x';
    drawSection(canvas, 253.0f, oversampling, ButtonState::lit, label);

    drawSection(canvas, 324.0f, lookahead, ButtonState::disabled, notImplemented);

    const bool rmsMode = extraValue(surface, extra::meteringMode) >= 0.5;
    drawSection(canvas, 395.0f, metering, ButtonState::lit, rmsMode ? rms : peak);

    label.clear();
    appendNumber(label, uiScalePercent(surface), 0);
    label += '%';
    drawSection(canvas, 466.0f, uiScale, ButtonState::lit, label);

    canvas.text(note, Rect{390.0f, 609.0f, 780.0f, 25.0f}, 12.0f, noteColour, false, alignCentre);
}

} // namespace norvik
