#include "norvik/editor/painters.h"

#include <algorithm>

namespace norvik::paint {

namespace {

constexpr std::uint32_t noColour = 0x00000000u;

// Normalised values outside 0 ... 1 are limited to it and NaN reads as 0, so a bad
// value never moves the cap off its track.
float normalised(double value) {
    return value > 0.0 ? static_cast<float>(std::min(value, 1.0)) : 0.0f;
}

void faderCap(Canvas& canvas, float x, float yc, std::uint32_t colour) {
    for (int k = 8; k >= 1; --k) {
        const float fk = static_cast<float>(k);
        // Each shadow layer is centred on the cap: it grows by k and moves left by k / 2.
        canvas.box({x - 23.0f - fk / 2.0f, yc - 21.0f + fk, 46.0f + fk, 51.0f}, 4.0f, 0x05000000u, 0x17000000u,
                   noColour);
    }
    canvas.box({x - 23.0f, yc - 29.0f, 46.0f, 62.0f}, 4.0f, 0xff030504u, 0xff050705u, 0xff050604u);
    canvas.box({x - 20.0f, yc - 28.0f, 40.0f, 28.0f}, 3.0f, 0xfff0eddau, 0xff50544cu, 0xff1b211du);
    canvas.box({x - 20.0f, yc + 2.0f, 40.0f, 28.0f}, 3.0f, 0xfff0efdbu, 0xff4a504au, 0xff161a15u);
    canvas.box({x - 17.0f, yc - 26.0f, 34.0f, 8.0f}, 1.0f, 0xffffffffu, 0xffaaa99bu, noColour);
    canvas.box({x - 17.0f, yc + 4.0f, 34.0f, 8.0f}, 1.0f, 0xffd6d9c9u, 0xff939b91u, noColour);

    canvas.line(x - 18.0f, yc - 2.0f, x + 18.0f, yc - 2.0f, 0xff0a0d09u, 3.0f);
    canvas.line(x - 17.0f, yc + 1.0f, x + 17.0f, yc + 1.0f, colour, 1.5f);
    canvas.line(x - 18.0f, yc + 26.0f, x + 18.0f, yc + 26.0f, 0xff151c16u, 2.0f);
}

} // namespace

void fader(Canvas& canvas, float x, float top, float bottom, double value, std::uint32_t colour) {
    const float length = bottom - top;
    const float yc = bottom - normalised(value) * length;

    canvas.box({x - 14.0f, top - 10.0f, 28.0f, length + 20.0f}, 5.0f, 0xff13120du, 0xff050604u, 0xffaea58au);
    canvas.box({x - 10.0f, top - 8.0f, 20.0f, length + 16.0f}, 4.0f, 0xff010302u, 0xff030706u, 0xff050604u);
    canvas.line(x + 5.0f, top, x + 5.0f, bottom, 0xff25271fu, 1.0f);

    canvas.line(x, yc, x, bottom, 0x18ffd069u, 12.0f);
    canvas.line(x, yc, x, bottom, colour, 2.0f);

    faderCap(canvas, x, yc, colour);
}

void selector(Canvas& canvas, Rect r, const std::string& label, bool enabled) {
    const float X = r.x, Y = r.y, W = r.w, H = r.h;
    canvas.box({X + 2.0f, Y + 4.0f, W, H}, 2.0f, 0x66000000u, 0xaa000000u, noColour);
    canvas.box(r, 2.0f, 0xff050706u, 0xff101511u, 0xffaaa58eu);
    canvas.line(X + 2.0f, Y + 2.0f, X + W - 2.0f, Y + 2.0f, 0xff242821u, 1.0f);
    canvas.text(label, {X + 13.0f, Y, W - 35.0f, H}, 18.0f, enabled ? 0xffb5e4edu : 0xffa4aaa0u, false, alignLeft);
    if (!enabled) return;
    const float upper = Y + 0.44f * H;
    const float lower = Y + 0.57f * H;
    canvas.line(X + W - 22.0f, upper, X + W - 16.0f, lower, 0xffd4efffu, 2.0f);
    canvas.line(X + W - 16.0f, lower, X + W - 10.0f, upper, 0xffd4efffu, 2.0f);
}

void pushButton(Canvas& canvas, Rect r, const std::string& label, bool active, bool dimmed) {
    const float X = r.x, Y = r.y, W = r.w, H = r.h;
    canvas.box({X + 1.0f, Y + 3.0f, W, H}, 4.0f, 0xff05090au, 0xff020506u, 0xff030506u);
    const std::uint32_t border = dimmed ? 0xff485052u : active ? 0xffd4efffu : 0xffa0aaa5u;
    if (active) {
        canvas.box(r, 4.0f, 0xff554626u, 0xff14191au, border);
    } else {
        canvas.box(r, 4.0f, 0xff344044u, 0xff0b1012u, border);
    }
    canvas.line(X + 5.0f, Y + 2.0f, X + W - 5.0f, Y + 2.0f, dimmed ? 0xff59605fu : 0xffd6d4c4u, 1.0f);
    canvas.line(X + 5.0f, Y + H - 2.0f, X + W - 5.0f, Y + H - 2.0f, 0xff080d0eu, 1.0f);
    // An active button's label sits one unit higher, as if pressed into the face.
    const Rect labelRect{X, active ? Y - 1.0f : Y, W, H};
    const std::uint32_t ink = dimmed ? 0xff697678u : active ? 0xffd4efffu : pushButtonInk;
    canvas.text(label, labelRect, 14.0f, ink, false, alignCentre);
}

void readoutBox(Canvas& canvas, Rect r) {
    canvas.box(r, 2.0f, 0xff070c0fu, 0xff172226u, 0xffb2b9a7u);
}

} // namespace norvik::paint
