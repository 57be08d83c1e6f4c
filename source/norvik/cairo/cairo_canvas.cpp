#include "norvik/cairo/cairo_canvas.h"

#include "norvik/cairo/cairo_text.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace norvik {

namespace {

constexpr double pi = std::numbers::pi;

double radians(float degrees) { return static_cast<double>(degrees) * pi / 180.0; }

// A device coordinate as an int, far outside any surface when v is huge.
// Adds the ellipse inscribed in r as a closed path, or the arc of it from start
// over sweep (radians, clockwise on screen for positive values).
void addEllipticPath(cairo_t* cr, Rect r, double start, double sweep) {
    cairo_save(cr);
    cairo_translate(cr, r.x + r.w / 2.0, r.y + r.h / 2.0);
    cairo_scale(cr, r.w / 2.0, r.h / 2.0);
    if (sweep >= 0.0) {
        cairo_arc(cr, 0.0, 0.0, 1.0, start, start + sweep);
    } else {
        cairo_arc_negative(cr, 0.0, 0.0, 1.0, start, start + sweep);
    }
    cairo_restore(cr);
}

} // namespace

CairoCanvas::CairoCanvas(int width, int height, const CairoArtwork* artwork, CairoBacking* backing)
    : privateBacking_(backing == nullptr ? std::make_unique<CairoBacking>() : nullptr),
      backing_(backing == nullptr ? privateBacking_.get() : backing),
      artwork_(artwork) {
    backing_->prepare(width < 2 ? 1 : width, height < 2 ? 1 : height, artwork);
    cr_.reset(cairo_create(backing_->surface()));
    installMapping();
}

CairoCanvas::~CairoCanvas() {
    cr_.reset();
    cairo_surface_flush(backing_->surface());
}

// Logical units letterboxed onto the surface, no clip, anti-aliased shapes, and text
// anti-aliased in grey with light hinting and whole-pixel metrics (grid-fitted), which
// keeps small labels crisp at any panel scale.
void CairoCanvas::installMapping() {
    cairo_t* cr = cr_.get();
    cairo_reset_clip(cr);
    cairo_identity_matrix(cr);
    const DeviceMapping& m = backing_->mapping();
    cairo_translate(cr, m.offsetX, m.offsetY);
    cairo_scale(cr, m.scale, m.scale);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_GOOD);

    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
}

void CairoCanvas::begin(int, int, float, float) {
    endLayer();
    installMapping();
}

// Fills the current path with the vertical gradient from top (at y) to bottom (at
// y + h) and strokes it with a 1-unit pen; alpha-0 colours skip their part.
void CairoCanvas::fillAndOutline(std::uint32_t top, std::uint32_t bottom, std::uint32_t outline, float y, float h) {
    cairo_t* cr = cr_.get();
    if (visible(top) || visible(bottom)) {
        const CairoPattern gradient(cairo_pattern_create_linear(0.0, y, 0.0, static_cast<double>(y) + h));
        addColourStop(gradient.get(), 0.0, top);
        addColourStop(gradient.get(), 1.0, bottom);
        cairo_set_source(cr, gradient.get());
        cairo_fill_preserve(cr);
    }
    if (visible(outline)) {
        setSourceColour(cr, outline);
        cairo_set_line_width(cr, 1.0);
        cairo_stroke_preserve(cr);
    }
    cairo_new_path(cr);
}

void CairoCanvas::box(Rect r, float radius, std::uint32_t top, std::uint32_t bottom, std::uint32_t outline) {
    if (!hasArea(r)) return;
    cairo_t* cr = cr_.get();
    const double half = cornerDiameter(r, radius) / 2.0;
    const double left = r.x, right = static_cast<double>(r.x) + r.w;
    const double upper = r.y, lower = static_cast<double>(r.y) + r.h;
    cairo_new_path(cr);
    cairo_arc(cr, left + half, upper + half, half, pi, 1.5 * pi);
    cairo_arc(cr, right - half, upper + half, half, 1.5 * pi, 2.0 * pi);
    cairo_arc(cr, right - half, lower - half, half, 0.0, 0.5 * pi);
    cairo_arc(cr, left + half, lower - half, half, 0.5 * pi, pi);
    cairo_close_path(cr);
    fillAndOutline(top, bottom, outline, r.y, r.h);
}

void CairoCanvas::line(float x1, float y1, float x2, float y2, std::uint32_t colour, float width) {
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) return;
    if (!std::isfinite(width) || width <= 0.0f || !visible(colour)) return;
    cairo_t* cr = cr_.get();
    cairo_new_path(cr);
    cairo_move_to(cr, x1, y1);
    cairo_line_to(cr, x2, y2);
    setSourceColour(cr, colour);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

void CairoCanvas::text(const std::string& utf8, Rect r, float size, std::uint32_t colour, bool bold, int align) {
    if (!hasArea(r) || !visible(colour)) return;
    const PangoFontDescription* font = backing_->font(size, bold);
    if (font == nullptr) return;
    const DeviceMapping& m = backing_->mapping();
    drawTextLine(cr_.get(), font, utf8, m.x(r.x), m.y(r.y), m.length(r.w), m.length(r.h), colour, align);
}

void CairoCanvas::ellipse(Rect r, std::uint32_t top, std::uint32_t bottom, std::uint32_t outline) {
    if (!hasArea(r)) return;
    cairo_new_path(cr_.get());
    addEllipticPath(cr_.get(), r, 0.0, 2.0 * pi);
    cairo_close_path(cr_.get());
    fillAndOutline(top, bottom, outline, r.y, r.h);
}

void CairoCanvas::arc(Rect r, float startDegrees, float sweepDegrees, std::uint32_t colour, float width) {
    if (!hasArea(r) || !std::isfinite(startDegrees) || !std::isfinite(sweepDegrees)) return;
    if (!std::isfinite(width) || width <= 0.0f || !visible(colour) || sweepDegrees == 0.0f) return;
    // More than one turn draws the whole ellipse once.
    const float sweep = std::clamp(sweepDegrees, -360.0f, 360.0f);
    cairo_t* cr = cr_.get();
    cairo_new_path(cr);
    addEllipticPath(cr, r, radians(std::fmod(startDegrees, 360.0f)), radians(sweep));
    setSourceColour(cr, colour);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

bool CairoCanvas::image(std::uint32_t id, Rect r) {
    if (id == 0) return artwork_ != nullptr && artwork_->has(0);
    if (id >= imageSlots || artwork_ == nullptr || !artwork_->has(id) || !isFinite(r)) return false;

    // Device size rounded to whole pixels and at least 1 x 1; a size no surface
    // could hold is not drawn.
    const DeviceMapping& m = backing_->mapping();
    const double w = std::max(std::round(static_cast<double>(m.length(r.w))), 1.0);
    const double h = std::max(std::round(static_cast<double>(m.length(r.h))), 1.0);
    if (w > CairoBacking::maximumSide || h > CairoBacking::maximumSide) return false;
    cairo_surface_t* scaled = backing_->image(id, static_cast<int>(w), static_cast<int>(h), artwork_);
    if (scaled == nullptr) return false;

    // The pre-scaled pixels are copied one to one at the rounded device position.
    const int x = pixelCoordinate(std::round(static_cast<double>(m.x(r.x))));
    const int y = pixelCoordinate(std::round(static_cast<double>(m.y(r.y))));
    if (x >= backing_->width() || y >= backing_->height() || x + w <= 0 || y + h <= 0) return true;
    cairo_t* cr = cr_.get();
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_new_path(cr);
    cairo_set_source_surface(cr, scaled, x, y);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
    cairo_restore(cr);
    return true;
}

bool CairoCanvas::scene(std::uint32_t id) { return backing_->selectScene(id); }

bool CairoCanvas::layer(std::uint32_t id, Rect r, std::uint64_t key) {
    endLayer();
    if (!backing_->changeLayer(id, key)) return false;

    cairo_t* cr = cr_.get();
    cairo_save(cr);
    layerOpen_ = true;
    cairo_new_path(cr);

    // The base image comes back under r grown by two device pixels on every side.
    if (isFinite(r)) {
        const PixelBounds b = layerRestoreBounds(backing_->mapping(), r, backing_->width(), backing_->height());
        backing_->restore(PixelRect{b.left, b.top, b.right, b.bottom});
    }

    // Nothing can be drawn inside a rectangle without area.
    if (hasArea(r)) {
        cairo_rectangle(cr, r.x, r.y, r.w, r.h);
    } else {
        cairo_rectangle(cr, 0.0, 0.0, 0.0, 0.0);
    }
    cairo_clip(cr);
    return true;
}

void CairoCanvas::endLayer() {
    if (!layerOpen_) return;
    cairo_restore(cr_.get());
    layerOpen_ = false;
}

} // namespace norvik
