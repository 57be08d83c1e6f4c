#include "artwork/artwork_style.h"

#include "norvik/editor/painters.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace norvik::artwork {

namespace {

using paint::withAlpha;

std::uint32_t alphaByte(float a) { return static_cast<std::uint32_t>(std::clamp(a, 0.0f, 1.0f) * 255.0f); }

} // namespace

float Grain::next() {
    // xorshift32
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<float>(state_ >> 8) / 16777216.0f;
}

void brush(Canvas& canvas, Rect r, std::uint32_t seed, float strength) {
    Grain grain(seed);
    const int rows = static_cast<int>(r.h);
    for (int row = 0; row < rows; ++row) {
        const float y = r.y + static_cast<float>(row) + 0.5f;
        // Each row is a little lighter or darker than its neighbours.
        const float g = grain.next() - 0.5f;
        const std::uint32_t tone = g > 0.0f ? 0xffffffu : 0x000000u;
        canvas.line(r.x, y, r.x + r.w, y, withAlpha(tone, alphaByte(std::fabs(g) * 0.16f * strength)), 1.0f);
        // Now and then a longer bright or dark streak along part of the row.
        if (grain.next() < 0.35f) {
            const float start = r.x + grain.next() * r.w * 0.8f;
            const float length = r.w * (0.1f + 0.5f * grain.next());
            const std::uint32_t streak = grain.next() < 0.55f ? 0xffffffu : 0x000000u;
            canvas.line(start, y, std::min(start + length, r.x + r.w), y,
                        withAlpha(streak, alphaByte((0.04f + 0.08f * grain.next()) * strength)), 1.0f);
        }
    }
}

void engrave(Canvas& canvas, const std::string& text, Rect r, float size, int align, bool bold) {
    canvas.text(text, {r.x, r.y + 1.0f, r.w, r.h}, size, colour::engravingLight, bold, align);
    canvas.text(text, r, size, colour::engraving, bold, align);
}

void engravedLine(Canvas& canvas, float x1, float y1, float x2, float y2, float width) {
    canvas.line(x1, y1 + 1.0f, x2, y2 + 1.0f, 0x99ffffffu, width);
    canvas.line(x1, y1, x2, y2, colour::engraving, width);
}

void recess(Canvas& canvas, Rect r, float margin, float radius) {
    const Rect outer{r.x - margin, r.y - margin, r.w + 2.0f * margin, r.h + 2.0f * margin};
    // The lit lower rim first, then the shaded hollow one pixel above it.
    canvas.box({outer.x, outer.y + 1.0f, outer.w, outer.h}, radius, 0x00ffffffu, 0xc0ffffffu, colour::none);
    canvas.box(outer, radius, 0xff3a4146u, 0xff6d767cu, 0xff2a3034u);
}

void darkWell(Canvas& canvas, Rect r, float radius, std::uint32_t lip) {
    // Lit lower lip of the cut-out, the cut-out's shaded wall, then the dark glass.
    canvas.box({r.x - 2.0f, r.y - 2.0f, r.w + 4.0f, r.h + 4.0f}, radius + 2.0f, 0xff4b5358u, lip, colour::none);
    canvas.box({r.x - 1.0f, r.y - 1.0f, r.w + 2.0f, r.h + 1.0f}, radius + 1.0f, 0xff161a1du, 0xff2b3135u,
               colour::none);
    canvas.box(r, radius, 0xff070a0cu, 0xff0e1316u, 0xff000000u);
    // A faint inner shadow under the top edge.
    canvas.box({r.x + 1.0f, r.y + 1.0f, r.w - 2.0f, std::min(10.0f, r.h - 2.0f)}, radius, 0x66000000u, 0x00000000u,
               colour::none);
}

void screw(Canvas& canvas, float x, float y) {
    canvas.ellipse({x - 8.0f, y - 7.0f, 16.0f, 16.0f}, 0x00ffffffu, 0x99ffffffu, colour::none);
    canvas.ellipse({x - 8.0f, y - 8.0f, 16.0f, 16.0f}, 0xff2a3034u, 0xff5d666cu, colour::none);
    canvas.ellipse({x - 6.5f, y - 6.5f, 13.0f, 13.0f}, 0xffeef2f4u, 0xff7c858bu, 0xff3a4146u);
    canvas.ellipse({x - 4.5f, y - 4.5f, 9.0f, 9.0f}, 0xffb9c0c5u, 0xffe2e7eau, colour::none);
    // Hex socket: six short sides around the centre.
    for (int k = 0; k < 6; ++k) {
        const double a0 = (60.0 * k + 30.0) * std::numbers::pi / 180.0;
        const double a1 = (60.0 * (k + 1) + 30.0) * std::numbers::pi / 180.0;
        const float r = 2.8f;
        canvas.line(x + r * static_cast<float>(std::cos(a0)), y + r * static_cast<float>(std::sin(a0)),
                    x + r * static_cast<float>(std::cos(a1)), y + r * static_cast<float>(std::sin(a1)), 0xff262c30u,
                    1.6f);
    }
    canvas.ellipse({x - 2.2f, y - 2.2f, 4.4f, 4.4f}, 0xff1c2124u, 0xff394045u, colour::none);
}

void titaniumPlate(Canvas& canvas, Rect r, const std::string& title, std::uint32_t seed, bool skipScrewTopRight) {
    // Cast shadow on the chassis.
    for (int k = 6; k >= 1; --k) {
        const float g = static_cast<float>(k);
        canvas.box({r.x - g * 0.5f + 1.0f, r.y + g * 0.8f, r.w + g, r.h}, 6.0f + g, 0x16000000u, 0x16000000u,
                   colour::none);
    }
    // Edge, face and brushing.
    canvas.box(r, 6.0f, 0xff9aa2a8u, 0xff50575cu, 0xff0b0d0fu);
    const Rect face{r.x + 1.5f, r.y + 1.5f, r.w - 3.0f, r.h - 3.0f};
    canvas.box(face, 5.0f, 0xffd7dce0u, 0xffa2aab0u, colour::none);
    brush(canvas, {face.x + 1.0f, face.y + 1.0f, face.w - 2.0f, face.h - 2.0f}, seed, 1.0f);
    // A soft reflection across the upper third, as from a light above the rack.
    canvas.box({face.x, face.y, face.w, face.h * 0.35f}, 5.0f, 0x30ffffffu, 0x00ffffffu, colour::none);
    // Bevel: lit top and left edges, shaded bottom and right.
    canvas.line(r.x + 5.0f, r.y + 2.0f, r.x + r.w - 5.0f, r.y + 2.0f, 0xf0ffffffu, 1.0f);
    canvas.line(r.x + 2.0f, r.y + 5.0f, r.x + 2.0f, r.y + r.h - 5.0f, 0x90ffffffu, 1.0f);
    canvas.line(r.x + 5.0f, r.y + r.h - 2.0f, r.x + r.w - 5.0f, r.y + r.h - 2.0f, 0x80000000u, 1.0f);
    canvas.line(r.x + r.w - 2.0f, r.y + 5.0f, r.x + r.w - 2.0f, r.y + r.h - 5.0f, 0x60000000u, 1.0f);

    // Title and the engraved divider below it.
    engrave(canvas, title, {r.x + 24.0f, r.y + 8.0f, r.w - 48.0f, 32.0f}, 21.0f, alignCentre, true);
    engravedLine(canvas, r.x + 14.0f, r.y + 46.0f, r.x + r.w - 14.0f, r.y + 46.0f, 1.0f);

    screw(canvas, r.x + 12.0f, r.y + 12.0f);
    if (!skipScrewTopRight) screw(canvas, r.x + r.w - 12.0f, r.y + 12.0f);
    screw(canvas, r.x + 12.0f, r.y + r.h - 12.0f);
    screw(canvas, r.x + r.w - 12.0f, r.y + r.h - 12.0f);
}

} // namespace norvik::artwork
