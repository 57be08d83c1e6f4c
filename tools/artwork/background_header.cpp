// The header of the panel background: two dark displays for the channel mode and the
// sample rate (the layers print the values), the title block and the settings gear.

#include "artwork/artwork_layout.h"
#include "artwork/artwork_style.h"
#include "artwork/background_parts.h"

#include "norvik/editor/painters.h"

namespace norvik::artwork {

namespace {

Rect circle(float cx, float cy, float r) { return {cx - r, cy - r, 2.0f * r, 2.0f * r}; }

// A display with its caption above the value line the layer fills.
void display(Canvas& canvas, Rect well, Rect value, const char* caption) {
    darkWell(canvas, well, 5.0f, 0xff5e676du);
    canvas.text(caption, {value.x, well.y + 7.0f, value.w, 24.0f}, 14.0f, colour::displayCaption, false, alignLeft);
    canvas.line(value.x, well.y + 34.5f, well.x + well.w - 12.0f, well.y + 34.5f, 0x1cd4efffu, 1.0f);
}

void gear(Canvas& canvas) {
    const float cx = gearX;
    const float cy = gearY;
    canvas.ellipse(circle(cx, cy + 1.0f, 32.0f), 0x00ffffffu, 0x40ffffffu, colour::none);
    canvas.ellipse(circle(cx, cy, 32.0f), 0xffe9edf0u, 0xff4a5258u, 0xff0b0d0fu);
    canvas.ellipse(circle(cx, cy, 28.5f), 0xff272e33u, 0xff080a0cu, 0xff000000u);
    canvas.ellipse({cx - 22.0f, cy - 25.0f, 44.0f, 22.0f}, 0x20ffffffu, 0x00ffffffu, colour::none);
    constexpr std::uint32_t metal = 0xffc9d1d6u;
    for (int t = 0; t < 8; ++t) paint::spoke(canvas, cx, cy, 22.5 + 45.0 * t, 9.0f, 17.5f, metal, 6.5f);
    canvas.ellipse(circle(cx, cy, 13.0f), 0xffeef2f4u, 0xff8d969cu, 0xff5c656bu);
    canvas.ellipse(circle(cx, cy, 5.0f), 0xff0b0e10u, 0xff1a1f22u, 0xff000000u);
}

// The product mark: fifteen lit bars forming a diamond-shaped waveform.
void mark(Canvas& canvas, float cx, float cy) {
    for (int i = -7; i <= 7; ++i) {
        const float x = cx + 6.0f * static_cast<float>(i);
        const float half = 30.0f - 3.8f * static_cast<float>(i < 0 ? -i : i);
        canvas.line(x, cy - half, x, cy + half, 0x26d4efffu, 5.0f);
        canvas.line(x, cy - half, x, cy + half, colour::accent, 1.6f);
    }
}

} // namespace

void paintHeader(Canvas& canvas) {
    const Rect band{62.0f, 18.0f, 1650.0f, 114.0f};
    canvas.box({band.x, band.y + 2.0f, band.w, band.h}, 8.0f, 0x60000000u, 0x90000000u, colour::none);
    canvas.box(band, 8.0f, 0xff2a3035u, 0xff101316u, 0xff050607u);
    brush(canvas, {band.x + 2.0f, band.y + 2.0f, band.w - 4.0f, band.h - 4.0f}, 0x77u, 0.7f);
    canvas.line(band.x + 8.0f, band.y + 1.5f, band.x + band.w - 8.0f, band.y + 1.5f, 0x50ffffffu, 1.0f);

    display(canvas, {86.0f, 38.0f, 204.0f, 86.0f}, channelModeValue, "CHANNEL MODE");
    display(canvas, {304.0f, 38.0f, 214.0f, 86.0f}, sampleRateValue, "SAMPLE RATE");

    // Title block between the displays and the gear, with the maker's name below.
    const float left = 620.0f;
    const float width = 1020.0f;
    canvas.text("NORVIK QUENMAR MASTERING LIMITER", {left, 33.0f, width, 44.0f}, 33.0f, 0x90000000u, true,
                alignCentre);
    canvas.text("NORVIK QUENMAR MASTERING LIMITER", {left, 31.0f, width, 44.0f}, 33.0f, colour::silver, true,
                alignCentre);
    const float middle = left + width / 2.0f;
    canvas.line(middle - 300.0f, 96.5f, middle - 70.0f, 96.5f, 0x60d4efffu, 1.0f);
    canvas.line(middle + 70.0f, 96.5f, middle + 300.0f, 96.5f, 0x60d4efffu, 1.0f);
    canvas.text("Brasquel", {middle - 70.0f, 82.0f, 140.0f, 30.0f}, 20.0f, 0xff9fc7e2u, false, alignCentre);

    mark(canvas, 640.0f, 75.0f);
    gear(canvas);
}

} // namespace norvik::artwork
