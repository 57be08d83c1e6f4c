#include "norvik/cairo/cairo_backing.h"

#include "norvik/cairo/cairo_artwork.h"
#include "norvik/cairo/panel_font.h"

#include <algorithm>
#include <cmath>

namespace norvik {

namespace {

CairoSurface newSurface(int width, int height) {
    return CairoSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
}

// Paints source scaled onto the rectangle (x, y, w, h) of cr's target with Cairo's
// best filter. The edge pixels are extended outwards, so the borders of the scaled
// picture are not darkened by transparent samples from outside the source.
void drawScaled(cairo_t* cr, cairo_surface_t* source, int x, int y, int w, int h) {
    const int sw = cairo_image_surface_get_width(source);
    const int sh = cairo_image_surface_get_height(source);
    if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return;
    cairo_save(cr);
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, static_cast<double>(w) / sw, static_cast<double>(h) / sh);
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BEST);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint(cr);
    cairo_restore(cr);
}

} // namespace

CairoBacking::CairoBacking() : dirtyRegion_(cairo_region_create()) {}

CairoBacking::~CairoBacking() = default;

void CairoBacking::prepare(int width, int height, const CairoArtwork* artwork) {
    width = std::clamp(width, 1, maximumSide);
    height = std::clamp(height, 1, maximumSide);
    if (canvas_ && width == width_ && height == height_ && artwork == artwork_) return;

    width_ = width;
    height_ = height;
    artwork_ = artwork;
    mapping_ = DeviceMapping::forSurface(width, height);
    canvas_ = newSurface(width, height);
    base_ = newSurface(width, height);
    images_.clear();
    fonts_.clear();
    forgetLayers();
    currentScene_.reset();

    composeBase(artwork);
    restore(PixelRect{0, 0, width, height});
}

void CairoBacking::composeBase(const CairoArtwork* artwork) {
    CairoContext cr(cairo_create(base_.get()));
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
    setSourceColour(cr.get(), panelClearColour);
    cairo_paint(cr.get());
    if (artwork == nullptr || !artwork->has(0)) return;

    // The background covers the letterboxed panel, its corners truncated to whole pixels.
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_OVER);
    const DeviceMapping& m = mapping_;
    drawScaled(cr.get(), artwork->slot(0), static_cast<int>(m.offsetX), static_cast<int>(m.offsetY),
               static_cast<int>(logicalWidth * m.scale), static_cast<int>(logicalHeight * m.scale));
}

void CairoBacking::restore(PixelRect r) {
    if (!canvas_) return;
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, width_);
    r.bottom = std::min(r.bottom, height_);
    if (r.empty()) return;

    CairoContext cr(cairo_create(canvas_.get()));
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr.get(), base_.get(), 0, 0);
    cairo_rectangle(cr.get(), r.left, r.top, r.width(), r.height());
    cairo_fill(cr.get());
    addDirty(r);
}

void CairoBacking::forgetLayers() { layers_.fill(LayerKey{}); }

bool CairoBacking::selectScene(std::uint32_t id) {
    if (currentScene_ == id) return false;
    currentScene_ = id;
    forgetLayers();
    restore(PixelRect{0, 0, width_, height_});
    return true;
}

bool CairoBacking::changeLayer(std::uint32_t id, std::uint64_t key) {
    if (id >= rememberedLayers) return true;
    LayerKey& entry = layers_[id];
    if (entry.valid && entry.key == key) return false;
    entry = LayerKey{key, true};
    return true;
}

cairo_surface_t* CairoBacking::image(std::uint32_t id, int width, int height, const CairoArtwork* artwork) {
    if (artwork == nullptr || id >= imageSlots || !artwork->has(id)) return nullptr;
    if (width < 1 || height < 1 || width > maximumSide || height > maximumSide) return nullptr;

    const auto cacheKey = std::make_tuple(id, width, height);
    if (auto found = images_.find(cacheKey); found != images_.end()) return found->second.get();

    CairoSurface scaled = newSurface(width, height);
    if (cairo_surface_status(scaled.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    {
        CairoContext cr(cairo_create(scaled.get()));
        cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
        drawScaled(cr.get(), artwork->slot(id), 0, 0, width, height);
    }
    cairo_surface_flush(scaled.get());
    return images_.emplace(cacheKey, std::move(scaled)).first->second.get();
}

const PangoFontDescription* CairoBacking::font(float size, bool bold) {
    const std::optional<PanelFont>& face = panelFont();
    // Pango keeps sizes as int in 1/1024 pixel: larger em sizes cannot be set (this
    // also turns away infinity and NaN).
    if (!face || !(size > 0.0f) || static_cast<double>(size) * mapping_.scale * PANGO_SCALE > 1.0e9) return nullptr;

    const long long steps = std::llround(64.0 * static_cast<double>(size));
    if (steps <= 0) return nullptr;
    const long long cacheKey = steps * 2 + (bold ? 1 : 0);
    if (auto found = fonts_.find(cacheKey); found != fonts_.end()) return found->second.get();

    const double devicePixels = static_cast<double>(steps) / 64.0 * mapping_.scale;

    std::unique_ptr<PangoFontDescription, FontRelease> description(pango_font_description_new());
    pango_font_description_set_family(description.get(), face->family.c_str());
    pango_font_description_set_stretch(description.get(), face->stretch);
    pango_font_description_set_weight(description.get(), bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_absolute_size(description.get(), devicePixels * PANGO_SCALE);
    return fonts_.emplace(cacheKey, std::move(description)).first->second.get();
}

void CairoBacking::addDirty(PixelRect r) {
    const cairo_rectangle_int_t rect{r.left, r.top, r.width(), r.height()};
    cairo_region_union_rectangle(dirtyRegion_.get(), &rect);
}

PixelRect CairoBacking::dirtyBounds() const {
    cairo_rectangle_int_t extents;
    cairo_region_get_extents(dirtyRegion_.get(), &extents);
    return PixelRect{extents.x, extents.y, extents.x + extents.width, extents.y + extents.height};
}

void CairoBacking::clearDirty() { dirtyRegion_.reset(cairo_region_create()); }

std::uint32_t CairoBacking::pixel(int x, int y) const {
    if (!canvas_ || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    cairo_surface_flush(canvas_.get());
    // A surface whose memory could not be allocated has no data.
    const unsigned char* data = cairo_image_surface_get_data(canvas_.get());
    if (data == nullptr) return 0;
    const unsigned char* row = data + static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(canvas_.get());
    const std::uint32_t premultiplied = reinterpret_cast<const std::uint32_t*>(row)[x];
    const std::uint32_t a = premultiplied >> 24;
    if (a == 0) return 0;
    const auto channel = [&](int shift) {
        const std::uint32_t c = (premultiplied >> shift) & 0xFFu;
        return std::min<std::uint32_t>((c * 255u + a / 2u) / a, 255u) << shift;
    };
    return (a << 24) | channel(16) | channel(8) | channel(0);
}

bool CairoBacking::writePng(const std::filesystem::path& path) const {
    if (!canvas_) return false;
    return cairo_surface_write_to_png(canvas_.get(), path.string().c_str()) == CAIRO_STATUS_SUCCESS;
}

} // namespace norvik
