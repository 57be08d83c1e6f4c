#include "norvik/editor/procedural_panel.h"
#include "norvik/editor/surface.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace norvik::procedural {

namespace {

constexpr float stripBase = 758.0f;  // bars stand on this line
constexpr float traceCentre = 721.0f;

// Limits to lo ... hi; NaN reads as 0 so that a stray sample draws the centre line.
double limited(double v, double lo, double hi) { return std::isnan(v) ? 0.0 : std::clamp(v, lo, hi); }

void dotGrid(Canvas& canvas) {
    for (int row = 0; row < 14; ++row) {
        const float y = 680.0f + 6.0f * static_cast<float>(row);
        for (int column = 0; column < 208; ++column) {
            const float x = 72.0f + 7.0f * static_cast<float>(column);
            canvas.ellipse({x, y, 2.0f, 2.0f}, 0xff151710u, 0xff050704u, 0xff13160fu);
        }
    }
}

// 160 bars interpolated linearly between the 32 levels, over 78 dB of range.
void bars(const Surface& surface, Canvas& canvas) {
    const auto& levels = surface.barLevels;
    constexpr int count = 160;
    constexpr int last = Surface::barCount - 1;
    for (int i = 0; i < count; ++i) {
        const float p = static_cast<float>(last) * static_cast<float>(i) / static_cast<float>(count - 1);
        const int j = static_cast<int>(p);
        const int j2 = std::min(j + 1, last);
        const double a = levels[static_cast<std::size_t>(j)];
        const double b = levels[static_cast<std::size_t>(j2)];
        const double v = a + static_cast<double>(p - static_cast<float>(j)) * (b - a);
        const double db = v > 1e-8 ? 20.0 * std::log10(v) + 78.0 : -82.0;
        const auto h = static_cast<float>(81.0 * limited(db / 78.0, 0.0, 1.0));
        if (!(h > 1.0f)) continue;
        const float x = 77.0f + 7.4f * static_cast<float>(i);
        canvas.line(x, stripBase - h, x, stripBase, 0x22ff9e19u, 9.0f);
        canvas.box({x - 1.5f, stripBase - h, 3.0f, h}, 1.0f, 0xffffe49au, 0xff7d4308u, noColour);
    }
}

struct TraceLook {
    std::uint32_t glow, body, core;
    float coreWidth;
};

void trace(Canvas& canvas, const std::array<double, Surface::traceLength>& samples, const TraceLook& look) {
    float px = 79.0f, py = traceCentre;
    for (int i = 0; i < Surface::traceLength; ++i) {
        const float x = 79.0f + 1180.0f * static_cast<float>(i) / static_cast<float>(Surface::traceLength - 1);
        const float y =
            traceCentre - 36.0f * static_cast<float>(limited(2.5 * samples[static_cast<std::size_t>(i)], -1.0, 1.0));
        canvas.line(px, py, x, y, look.glow, 9.0f);
        canvas.line(px, py, x, y, look.body, 4.0f);
        canvas.line(px, py, x, y, look.core, look.coreWidth);
        px = x;
        py = y;
    }
}

} // namespace

// Nothing in the plug-in fills the bar levels or the trace samples yet: the model keeps
// them at zero, so the strip shows its grid, no bars and two flat traces on its centre
// line. The drawing already follows whatever a future analyser writes into them.
void drawBottomStrip(const Surface& surface, Canvas& canvas) {
    canvas.box({64.0f, 671.0f, 1472.0f, 99.0f}, 8.0f, 0xff02090cu, 0xff111b1eu, 0xff78887cu);
    dotGrid(canvas);
    bars(surface, canvas);
    trace(canvas, surface.traceLeft, {0x20ffb62cu, 0x70ffd05bu, 0xffffd77au, 1.7f});
    trace(canvas, surface.traceRight, {0x18ffaa19u, 0x55ff9b17u, 0xffbb781cu, 1.0f});
}

void drawMakerCaption(Canvas& canvas) {
    static const std::string maker = "Brasquel";
    static const std::string credit = "DEVELOPED BY BRASQUEL";
    canvas.text(maker, {1242.0f, 688.0f, 273.0f, 43.0f}, 34.0f, ivory, false, alignCentre);
    canvas.text(credit, {1255.0f, 730.0f, 247.0f, 20.0f}, 11.0f, ivory, false, alignCentre);
}

} // namespace norvik::procedural
