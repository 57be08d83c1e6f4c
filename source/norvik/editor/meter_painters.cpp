#include "norvik/editor/painters.h"
#include "norvik/editor/readout_format.h"

#include <algorithm>
#include <cmath>

namespace norvik::paint {

namespace {

constexpr std::uint32_t noColour = 0x00000000u;
constexpr std::uint32_t engraving = 0xff100f0cu;

// Limits to 0 ... 1; NaN counts as 0 so that a broken reading lights nothing.
double unitInterval(double f) { return f > 0.0 ? std::min(f, 1.0) : 0.0; }

// Fraction of the procedural column that is lit.
double meterFill(double level, bool attenuation) {
    if (attenuation) return unitInterval(level / 30.0);
    return level > 1e-8 ? unitInterval((20.0 * std::log10(level) + 30.0) / 30.0) : 0.0;
}

void meterWell(Canvas& canvas, float x, float h) {
    canvas.box({x - 5.0f, meterWellTop, 31.0f, h + 9.0f}, 4.0f, 0xff05090au, 0xff050707u, 0xff1c2424u);
    canvas.box({x - 3.0f, meterWellTop + 1.0f, 29.0f, h + 7.0f}, 3.0f, 0xff04090au, 0xff0a1113u, 0xffbdc2afu);
    canvas.line(x - 1.0f, meterTop, x - 1.0f, meterTop + h, 0xff303c3bu, 1.0f);
}

} // namespace

void meter(Canvas& canvas, float x, float height, double level, double hold, bool attenuation) {
    meterWell(canvas, x, height);

    const double fill = meterFill(level, attenuation);
    const float pitch = height / static_cast<float>(meterSegments);
    for (int i = 0; i < meterSegments; ++i) {
        const float fi = static_cast<float>(i);
        const float y = attenuation ? meterTop + fi * pitch : meterTop + height - (fi + 1.0f) * pitch;
        const Rect segment{x, y, 21.0f, pitch - 2.2f};
        if (!(fill > static_cast<double>(i) / meterSegments)) {
            canvas.box(segment, 1.0f, 0xff1c231eu, 0xff101711u, noColour);
            continue;
        }
        const bool hot = attenuation ? i < 25 : i >= 22;
        const std::uint32_t c = hot ? 0xffd4efffu : 0xffbce9ffu;
        canvas.box({x - 2.0f, y - 1.0f, 25.0f, pitch}, 2.0f, withAlpha(c, 0x20), withAlpha(c, 0x10), noColour);
        canvas.box(segment, 1.0f, c, c, noColour);
        canvas.line(x + 3.0f, y + 0.6f, x + 18.0f, y + 0.6f, 0x88fff3cau, 0.7f);
    }

    if (attenuation || !(hold > 1e-7)) return;
    const float g = static_cast<float>(unitInterval((20.0 * std::log10(hold) + 30.0) / 30.0));
    const float y = meterTop + height - height * g;
    canvas.line(x - 1.0f, y, x + 22.0f, y, 0xffffeab8u, 2.0f);
}

void scale(Canvas& canvas, float x, float height) {
    for (int k = 0; k <= 10; ++k) {
        const float y = meterTop + static_cast<float>(k) * height / 10.0f;
        canvas.line(x, y, x + 6.0f, y, engraving, 1.0f);
        canvas.text(formatReadout(-3.0 * k, 0), {x + 9.0f, y - 9.0f, 28.0f, 18.0f}, 11.0f, engraving, false,
                    alignLeft);
    }
}

int titaniumLitSegments(double level, bool attenuation) {
    const double v = attenuation ? level : (level > 1e-8 ? 20.0 * std::log10(level) + 48.0 : -112.0);
    if (!(v > 0.0)) return 0;  // also NaN
    if (v >= titaniumMeterSegments) return titaniumMeterSegments;
    return static_cast<int>(v);
}

void titaniumMeter(Canvas& canvas, float x, float height, double level, double hold, bool attenuation) {
    const int lit = titaniumLitSegments(level, attenuation);
    const float pitch = height / static_cast<float>(titaniumMeterSegments);
    for (int i = 0; i < lit; ++i) {
        const float fi = static_cast<float>(i);
        const float y = attenuation ? titaniumMeterTop + fi * pitch : titaniumMeterTop + height - (fi + 1.0f) * pitch;
        const std::uint32_t c = attenuation || i >= 23 ? 0xfff5faffu : 0xffd4efffu;
        canvas.box({x - 2.0f, y - 1.0f, 28.0f, 8.0f}, 2.0f, withAlpha(c, 0x25), withAlpha(c, 0x0c), noColour);
        canvas.box({x, y, 24.0f, 5.0f}, 1.0f, c, c, noColour);
    }

    if (attenuation || !(hold >= titaniumHoldFloor)) return;
    const float g = static_cast<float>(unitInterval((20.0 * std::log10(hold) + 48.0) / 48.0));
    const float y = titaniumMeterTop + height - height * g;
    canvas.line(x - 1.0f, y, x + 25.0f, y, 0xfff5faffu, 1.0f);
}

} // namespace norvik::paint
