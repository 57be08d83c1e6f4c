// The small artwork images: the rotary knob, the two fader caps, the display plate
// behind every button and selector, and the EQ power button. Each is painted with its
// top-left corner at the origin.

#include "artwork/artwork_images.h"
#include "artwork/artwork_layout.h"
#include "artwork/artwork_style.h"

#include "norvik/editor/painters.h"

namespace norvik::artwork {

namespace {

Rect circle(float cx, float cy, float r) { return {cx - r, cy - r, 2.0f * r, 2.0f * r}; }

} // namespace

// A black anodised knob with a knurled skirt, a bright chamfer and a spun cap. Its
// centre is where the layers put the pointer; the layers draw the pointer itself, from
// the cap (radius 26) across the skirt (to radius 43), so both stay dark behind it.
void paintKnob(Canvas& canvas) {
    const float cx = knobCentreX;
    const float cy = knobCentreY;
    for (int j = 8; j >= 1; --j) {
        const float g = static_cast<float>(j);
        canvas.ellipse(circle(cx, cy + 2.0f + 0.3f * g, 44.0f + 0.5f * g), 0x0e000000u, 0x1c000000u, colour::none);
    }
    canvas.ellipse(circle(cx, cy, 45.0f), 0xff4d555bu, 0xff0b0e10u, 0xff050607u);
    for (int t = 0; t < 72; ++t) {
        const std::uint32_t ridge = t % 2 == 0 ? 0x38ffffffu : 0x60000000u;
        paint::spoke(canvas, cx, cy, 5.0 * t, 37.5f, 44.0f, ridge, 1.3f);
    }
    canvas.ellipse(circle(cx, cy, 36.5f), 0xfff2f5f7u, 0xff4b5358u, 0xff1a1f22u);
    canvas.ellipse(circle(cx, cy, 33.5f), 0xff343b40u, 0xff101417u, 0xff0b0d0fu);
    // Spun finish: fine concentric rings, alternately lighter and darker.
    for (int k = 0; k < 20; ++k) {
        const float r = 4.0f + 1.45f * static_cast<float>(k);
        const std::uint32_t ring = k % 2 == 0 ? 0x12ffffffu : 0x16000000u;
        canvas.ellipse(circle(cx, cy, r), colour::none, colour::none, ring);
    }
    canvas.ellipse({cx - 27.0f, cy - 31.0f, 54.0f, 30.0f}, 0x26ffffffu, 0x00ffffffu, colour::none);
    canvas.arc(circle(cx, cy, 31.5f), 200.0f, 110.0f, 0x70ffffffu, 1.5f);
    canvas.arc(circle(cx, cy, 31.5f), 20.0f, 110.0f, 0x50000000u, 1.5f);
}

// A fader cap in two grips around a dark centre strip with the lit index line. The cap
// centre is the fader position.
void paintFaderCap(Canvas& canvas, float w, float h, std::uint32_t index) {
    const float mid = h / 2.0f;
    for (int k = 6; k >= 1; --k) {
        const float g = static_cast<float>(k);
        canvas.box({4.0f - g * 0.4f, 3.0f + g * 0.7f, w - 8.0f + g * 0.8f, h - 8.0f}, 8.0f, 0x10000000u, 0x22000000u,
                   colour::none);
    }
    canvas.box({4.0f, 3.0f, w - 8.0f, h - 9.0f}, 7.0f, 0xff30373cu, 0xff0b0e10u, 0xff050607u);

    const Rect upper{7.5f, 6.0f, w - 15.0f, mid - 10.0f};
    const Rect lower{7.5f, mid + 4.0f, w - 15.0f, mid - 14.0f};
    canvas.box(upper, 4.0f, 0xffeef2f4u, 0xff737c82u, 0x90000000u);
    canvas.box(lower, 4.0f, 0xff6a7379u, 0xffdde2e5u, 0x90000000u);
    // Grip ridges across both halves.
    for (float y = upper.y + 6.0f; y < upper.y + upper.h - 3.0f; y += 5.0f) {
        canvas.line(upper.x + 3.0f, y, upper.x + upper.w - 3.0f, y, 0x50000000u, 1.0f);
        canvas.line(upper.x + 3.0f, y + 1.0f, upper.x + upper.w - 3.0f, y + 1.0f, 0x60ffffffu, 1.0f);
    }
    for (float y = lower.y + 4.0f; y < lower.y + lower.h - 4.0f; y += 5.0f) {
        canvas.line(lower.x + 3.0f, y, lower.x + lower.w - 3.0f, y, 0x50000000u, 1.0f);
        canvas.line(lower.x + 3.0f, y + 1.0f, lower.x + lower.w - 3.0f, y + 1.0f, 0x60ffffffu, 1.0f);
    }

    canvas.box({5.0f, mid - 4.0f, w - 10.0f, 8.0f}, 2.0f, 0xff07090bu, 0xff15191cu, colour::none);
    canvas.line(6.0f, mid, w - 6.0f, mid, paint::withAlpha(index, 0x50u), 4.0f);
    canvas.line(6.0f, mid, w - 6.0f, mid, index, 1.6f);
}

// Dark glass in a thin metal bezel. It is stretched to every button and selector, so
// it has no features that would distort: a flat face, a faint sheen and square-ish corners.
void paintDisplayPlate(Canvas& canvas) {
    canvas.box({0.5f, 0.5f, 184.0f, 47.0f}, 4.0f, 0xff69737au, 0xff1a1f22u, 0xff050607u);
    canvas.box({2.5f, 2.5f, 180.0f, 43.0f}, 3.0f, 0xff11171bu, 0xff05080au, 0xff000000u);
    canvas.box({3.0f, 3.0f, 179.0f, 19.0f}, 3.0f, 0x16ffffffu, 0x02ffffffu, colour::none);
    canvas.line(4.0f, 3.5f, 181.0f, 3.5f, 0x30ffffffu, 1.0f);
}

// A square push button of dark glass in a bright bezel with a lit power symbol; the
// layer dims it with a translucent box over {3, 3, 45, 45} while the EQ is off.
void paintPowerButton(Canvas& canvas) {
    canvas.box({0.5f, 0.5f, 50.0f, 50.0f}, 7.0f, 0xffeef2f4u, 0xff59626au, 0xff1c2124u);
    canvas.box({3.0f, 3.0f, 45.0f, 45.0f}, 4.0f, 0xff1d2327u, 0xff07090bu, 0xff000000u);
    canvas.box({3.5f, 3.5f, 44.0f, 18.0f}, 4.0f, 0x1cffffffu, 0x02ffffffu, colour::none);

    const float cx = 25.5f;
    const float cy = 26.5f;
    const Rect ring = circle(cx, cy, 10.0f);
    canvas.arc(ring, -55.0f, 290.0f, paint::withAlpha(colour::accent, 0x40u), 6.0f);
    canvas.line(cx, cy - 14.0f, cx, cy - 2.0f, paint::withAlpha(colour::accent, 0x40u), 6.0f);
    canvas.arc(ring, -55.0f, 290.0f, colour::accent, 2.4f);
    canvas.line(cx, cy - 14.0f, cx, cy - 2.0f, colour::accent, 2.4f);
}

} // namespace norvik::artwork
