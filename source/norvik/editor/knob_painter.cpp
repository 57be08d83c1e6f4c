#include "norvik/editor/painters.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace norvik::paint {

namespace {

constexpr std::uint32_t noColour = 0x00000000u;

// The knob travels 270 degrees clockwise from 135 (lower left) to 405 (lower right).
constexpr float travelStart = 135.0f;
constexpr float travel = 270.0f;

Rect around(float cx, float cy, float radius) { return {cx - radius, cy - radius, 2.0f * radius, 2.0f * radius}; }

} // namespace

void spoke(Canvas& canvas, float cx, float cy, double degrees, float r0, float r1, std::uint32_t colour,
           float width) {
    const double radians = degrees * std::numbers::pi / 180.0;
    const float c = static_cast<float>(std::cos(radians));
    const float s = static_cast<float>(std::sin(radians));
    canvas.line(cx + r0 * c, cy + r0 * s, cx + r1 * c, cy + r1 * s, colour, width);
}

void rotaryKnob(Canvas& canvas, float cx, float cy, double value) {
    // Out-of-range values are limited to the knob's travel; NaN reads as the minimum.
    const float v = value > 0.0 ? static_cast<float>(std::min(value, 1.0)) : 0.0f;

    for (int j = 9; j >= 1; --j) {
        const float fj = static_cast<float>(j);
        canvas.ellipse({cx - 39.0f - 0.7f * fj, cy - 35.0f + 0.9f * fj, 78.0f + 1.4f * fj, 78.0f + 0.7f * fj},
                       0x09000000u, 0x22000000u, noColour);
    }

    canvas.ellipse(around(cx, cy, 42.0f), 0xffb9a77cu, 0xff080806u, 0xff080705u);
    canvas.ellipse(around(cx, cy, 39.0f), 0xff352919u, 0xff8e692cu, 0xffccae68u);
    for (int t = 0; t < 36; ++t) spoke(canvas, cx, cy, 360.0 * t / 36.0, 35.0f, 39.0f, 0xff100e08u, 2.0f);

    const Rect track = around(cx, cy, 37.0f);
    canvas.arc(track, travelStart, travel, 0xff211a0bu, 4.0f);
    canvas.arc(track, travelStart, travel * v, 0x55ffae25u, 10.0f);
    canvas.arc(track, travelStart, travel * v, 0xffffb526u, 5.0f);
    canvas.arc(around(cx, cy, 36.0f), 138.0f, 264.0f * v, 0xffffef9eu, 1.6f);

    canvas.ellipse(around(cx, cy, 32.0f), 0xffbab8a3u, 0xff080a09u, 0xff080907u);
    canvas.ellipse(around(cx, cy, 29.0f), 0xff42433cu, 0xff070909u, 0xff6c6b5eu);
    canvas.ellipse(around(cx, cy, 26.0f), 0xff262b27u, 0xff070909u, 0xff10120fu);
    for (int t = 0; t < 28; ++t) {
        spoke(canvas, cx, cy, 360.0 * t / 28.0, 8.0f, 25.0f, t < 14 ? 0x086e7268u : 0x09000000u, 0.7f);
    }

    canvas.arc(around(cx, cy, 28.0f), 195.0f, 90.0f, 0xffa3a492u, 1.0f);
    spoke(canvas, cx, cy, travelStart + travel * v, 15.0f, 30.0f, 0xfff5e9b9u, 2.0f);
}

} // namespace norvik::paint
