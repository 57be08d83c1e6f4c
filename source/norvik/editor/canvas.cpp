#include "norvik/editor/canvas.h"

#include <algorithm>
#include <cmath>

namespace norvik {

DeviceMapping DeviceMapping::forSurface(int width, int height, float logicalW, float logicalH) {
    DeviceMapping m;
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    m.scale = std::min(w / logicalW, h / logicalH);
    m.offsetX = (w - logicalW * m.scale) / 2.0f;
    m.offsetY = (h - logicalH * m.scale) / 2.0f;
    return m;
}

bool isFinite(Rect r) { return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.w) && std::isfinite(r.h); }

bool hasArea(Rect r) { return isFinite(r) && r.w > 0.0f && r.h > 0.0f; }

int pixelCoordinate(double v) { return static_cast<int>(std::clamp(v, -1.0e9, 1.0e9)); }

PixelBounds layerRestoreBounds(const DeviceMapping& m, Rect r, int width, int height) {
    const double left = std::floor(static_cast<double>(m.x(r.x)));
    const double top = std::floor(static_cast<double>(m.y(r.y)));
    const double right = std::ceil(static_cast<double>(m.x(r.x + r.w)));
    const double bottom = std::ceil(static_cast<double>(m.y(r.y + r.h)));
    return PixelBounds{
        pixelCoordinate(std::max(left, 2.0) - 2.0),
        pixelCoordinate(std::max(top, 2.0) - 2.0),
        std::min(pixelCoordinate(right + 2.0), width),
        std::min(pixelCoordinate(bottom + 2.0), height),
    };
}

float cornerDiameter(Rect r, float radius) {
    return std::max(std::min({r.w, r.h, 2.0f * radius}), 0.01f);
}

Rect ReferenceCanvas::convert(Rect r) {
    return Rect{r.x * artworkToLogical, r.y * artworkToLogical, r.w * artworkToLogical, r.h * artworkToLogical};
}

// The wrapped canvas has already begun the frame.
void ReferenceCanvas::begin(int, int, float, float) {}

void ReferenceCanvas::box(Rect r, float radius, std::uint32_t top, std::uint32_t bottom, std::uint32_t outline) {
    target_.box(convert(r), radius * artworkToLogical, top, bottom, outline);
}

void ReferenceCanvas::line(float x1, float y1, float x2, float y2, std::uint32_t colour, float width) {
    target_.line(x1 * artworkToLogical, y1 * artworkToLogical, x2 * artworkToLogical, y2 * artworkToLogical, colour,
                 width * artworkToLogical);
}

void ReferenceCanvas::text(const std::string& utf8, Rect r, float size, std::uint32_t colour, bool bold, int align) {
    target_.text(utf8, convert(r), size * artworkToLogical, colour, bold, align);
}

void ReferenceCanvas::ellipse(Rect r, std::uint32_t top, std::uint32_t bottom, std::uint32_t outline) {
    target_.ellipse(convert(r), top, bottom, outline);
}

void ReferenceCanvas::arc(Rect r, float startDegrees, float sweepDegrees, std::uint32_t colour, float width) {
    target_.arc(convert(r), startDegrees, sweepDegrees, colour, width * artworkToLogical);
}

bool ReferenceCanvas::image(std::uint32_t id, Rect r) { return target_.image(id, convert(r)); }

bool ReferenceCanvas::scene(std::uint32_t id) { return target_.scene(id); }

bool ReferenceCanvas::layer(std::uint32_t id, Rect r, std::uint64_t key) {
    return target_.layer(id, convert(r), key);
}

void ReferenceCanvas::endLayer() { target_.endLayer(); }

} // namespace norvik
