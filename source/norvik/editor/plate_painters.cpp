#include "norvik/editor/painters.h"

#include <cmath>
#include <cstdint>

namespace norvik::paint {

namespace {

constexpr std::uint32_t noColour = 0x00000000u;
constexpr std::uint32_t engraving = 0xff100f0cu;

// Alpha of brushed stripe i: a soft cosine bump peaking on stripe 4, from 0 to 10.
std::uint32_t stripeAlpha(int i) {
    return static_cast<std::uint32_t>(10.0 * (0.5 + 0.5 * std::cos(0.21 * (i - 4))));
}

void brushedSheen(Canvas& canvas, Rect r) {
    const float pitch = (r.w - 8.0f) / 20.0f;
    for (int i = 0; i < 20; ++i) {
        const Rect stripe{r.x + 4.0f + static_cast<float>(i) * pitch, r.y + 5.0f, pitch + 1.0f, r.h - 10.0f};
        canvas.box(stripe, 0.0f, withAlpha(0xffe9bbu, stripeAlpha(i)), 0x01000000u, noColour);
    }
}

// Faint alternating lines across the plate; plates lower than 9 units get none, and so
// does a plate of non-finite height.
void hairlines(Canvas& canvas, Rect r) {
    const float rows = std::floor(r.h);
    if (!(rows >= 9.0f) || !std::isfinite(rows)) return;
    for (std::int64_t k = 4; static_cast<float>(k) < rows - 4.0f; k += 2) {
        const std::uint32_t colour = (k & 2) == 0 ? 0x06fff5e3u : 0x050d0904u;
        const float y = r.y + static_cast<float>(k);
        canvas.line(r.x + 3.0f, y, r.x + r.w - 3.0f, y, colour, 0.4f);
    }
}

} // namespace

void screw(Canvas& canvas, float hx, float hy) {
    canvas.ellipse({hx - 8.0f, hy - 6.0f, 16.0f, 16.0f}, 0xff020302u, 0xff14150fu, 0xff050504u);
    canvas.ellipse({hx - 6.0f, hy - 6.0f, 12.0f, 12.0f}, 0xffe1dfcdu, 0xff4d5145u, 0xff050604u);
    canvas.arc({hx - 5.0f, hy - 5.0f, 10.0f, 10.0f}, 195.0f, 110.0f, 0xfff4f0dau, 1.0f);
    canvas.line(hx - 3.0f, hy + 3.0f, hx + 3.0f, hy - 3.0f, 0xff060805u, 2.0f);
    canvas.line(hx - 2.0f, hy - 2.0f, hx + 2.0f, hy + 2.0f, 0xff080a06u, 2.0f);
}

void panel(Canvas& canvas, Rect r, const std::string& title) {
    const float X = r.x, Y = r.y, W = r.w, H = r.h;

    canvas.box({X + 3.0f, Y + 5.0f, W, H}, 5.0f, 0xff020506u, 0xff030708u, 0xff020303u);
    canvas.box({X - 3.0f, Y - 3.0f, W + 6.0f, H + 6.0f}, 5.0f, 0xff11191bu, 0xff05090au, 0xffc3c8bdu);
    canvas.box({X, Y, W, H}, 3.0f, 0xff9b927bu, 0xff49463bu, 0xff17140fu);
    canvas.box({X + 3.0f, Y + 3.0f, W - 6.0f, 0.37f * H}, 2.0f, 0xffb0a58bu, 0xff79715fu, noColour);
    canvas.box({X + 3.0f, Y + 0.37f * H, W - 6.0f, 0.62f * H - 3.0f}, 0.0f, 0xff79715fu, 0xff4e4a3fu, noColour);

    brushedSheen(canvas, r);

    canvas.line(X + 4.0f, Y + 2.0f, X + W - 4.0f, Y + 2.0f, 0xffeff0deu, 1.0f);
    canvas.line(X + 3.0f, Y + H - 2.0f, X + W - 3.0f, Y + H - 2.0f, 0xff222a2au, 2.0f);

    hairlines(canvas, r);

    canvas.line(X + 3.0f, Y + 4.0f, X + 3.0f, Y + H - 4.0f, 0xffd1c9adu, 2.0f);
    canvas.line(X + W - 3.0f, Y + 4.0f, X + W - 3.0f, Y + H - 4.0f, 0xff211d16u, 3.0f);

    canvas.line(X + 8.0f, Y + 59.0f, X + W - 8.0f, Y + 59.0f, 0xff273130u, 2.0f);
    canvas.line(X + 8.0f, Y + 61.0f, X + W - 8.0f, Y + 61.0f, 0xffd4d8c8u, 1.0f);

    canvas.text(title, {X + 8.0f, Y + 13.0f, W - 16.0f, 30.0f}, 20.0f, engraving, false, alignCentre);

    screw(canvas, X + 9.0f, Y + 9.0f);
    screw(canvas, X + 9.0f, Y + H - 11.0f);
    screw(canvas, X + W - 9.0f, Y + 9.0f);
    screw(canvas, X + W - 9.0f, Y + H - 11.0f);
}

} // namespace norvik::paint
