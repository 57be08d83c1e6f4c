/*
 * Owns the off-screen pixels of the editor and the caches that save repeated work. prepare()
 * rebuilds what depends on size or artwork: base_ holds the plain panel and canvas_ the working
 * image on top of it. selectScene() and changeLayer() report whether something must be redrawn,
 * and restore() wipes an area by copying it back from base_. Changed areas collect in the dirty
 * region until the caller has used it and calls clearDirty().
 */
#include "norvik/windows/windows_backing.h"

#include "norvik/windows/windows_artwork.h"
#include "norvik/windows/windows_font.h"

#include <algorithm>
#include <cmath>

namespace norvik {

namespace {

bool isEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

} // namespace

// CombineRgn() needs a destination region that already exists, so both start out as empty ones.
WindowsBacking::WindowsBacking() : dirtyRegion_(CreateRectRgn(0, 0, 0, 0)), scratchRegion_(CreateRectRgn(0, 0, 0, 0)) {}

// Regions first, then the pixel buffers, then the fonts and the pre-scaled images.
WindowsBacking::~WindowsBacking() {
    if (dirtyRegion_ != nullptr) DeleteObject(dirtyRegion_);
    if (scratchRegion_ != nullptr) DeleteObject(scratchRegion_);
    base_.reset();
    canvas_.reset();
    artworkPixels_.reset();
    fonts_.clear();
    images_.clear();
}

void WindowsBacking::prepare(int width, int height, const WindowsArtwork* artwork) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    // If an earlier allocation failed, canvas_ is null and the test fails, so each call tries
    // again even at an unchanged size.
    if (canvas_ && width == width_ && height == height_ && artwork == artwork_) return;

    // The native-size copy of the background depends on the artwork alone and therefore survives a
    // resize.
    if (artwork != artwork_) artworkPixels_.reset();
    artwork_ = artwork;
    width_ = width;
    height_ = height;
    mapping_ = DeviceMapping::forSurface(width, height);

    // The old buffers go before the new ones are allocated, so the two sets never occupy memory
    // together.
    canvas_.reset();
    base_.reset();
    auto canvas = std::make_unique<WindowsPixels>(width, height);
    auto base = std::make_unique<WindowsPixels>(width, height);
    // Both buffers are kept or neither: restore() checks only canvas_ before it reads base_.
    if (canvas->valid() && base->valid()) {
        canvas_ = std::move(canvas);
        base_ = std::move(base);
    }
    // Scaled images are keyed by pixel size and belong to the old layout. Forgetting the layers
    // and the scene as well makes the next frame redraw everything on the fresh canvas; fonts do
    // not depend on the surface and stay.
    images_.clear();
    forgetLayers();
    currentScene_.reset();
    if (!canvas_) return;

    composeBase(artwork);
    BitBlt(canvas_->dc(), 0, 0, width, height, base_->dc(), 0, 0, SRCCOPY);
    addDirty(RECT{0, 0, width, height});
}

// The cleared panel and, with a background image, that image stretched once over the
// letterboxed panel (corners truncated to whole pixels) with GDI's halftone filter.
void WindowsBacking::composeBase(const WindowsArtwork* artwork) {
    Gdiplus::Graphics* g = base_->graphics();
    g->Clear(Gdiplus::Color(panelClearColour));
    g->SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
    g->SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    // GDI+ must finish the clear before GDI writes to the same pixels below, or the clear could
    // land on top of the image.
    g->Flush(Gdiplus::FlushIntentionSync);

    Gdiplus::Bitmap* background = artwork != nullptr ? artwork->slot(0) : nullptr;
    if (background == nullptr) return;
    const int nativeWidth = static_cast<int>(background->GetWidth());
    const int nativeHeight = static_cast<int>(background->GetHeight());
    // The background is converted once at its own size; later resizes stretch this copy without
    // going through GDI+ again.
    if (!artworkPixels_) {
        auto native = std::make_unique<WindowsPixels>(nativeWidth, nativeHeight);
        if (!native->valid()) return;
        native->graphics()->DrawImage(background, 0, 0, nativeWidth, nativeHeight);
        native->flush();
        artworkPixels_ = std::move(native);
    }
    HDC dc = base_->dc();
    SetStretchBltMode(dc, HALFTONE);
    // HALFTONE requires the brush origin to be set again after the mode, or the brush pattern may
    // be misaligned.
    SetBrushOrgEx(dc, 0, 0, nullptr);
    StretchBlt(dc, static_cast<int>(mapping_.offsetX), static_cast<int>(mapping_.offsetY),
               static_cast<int>(logicalWidth * mapping_.scale), static_cast<int>(logicalHeight * mapping_.scale),
               artworkPixels_->dc(), 0, 0, artworkPixels_->width(), artworkPixels_->height(), SRCCOPY);
    // GDI batches its calls; flushing completes the stretch before anything else touches the
    // pixels.
    GdiFlush();
}

void WindowsBacking::restore(RECT r) {
    if (!canvas_) return;
    r.left = std::max(r.left, 0L);
    r.top = std::max(r.top, 0L);
    r.right = std::min(r.right, static_cast<LONG>(width_));
    r.bottom = std::min(r.bottom, static_cast<LONG>(height_));
    if (isEmpty(r)) return;

    // Taking the device context from GDI+ finishes what GDI+ has queued on it.
    Gdiplus::Graphics* g = canvas_->graphics();
    HDC dc = g->GetHDC();
    if (dc != nullptr) {
        BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, base_->dc(), r.left, r.top, SRCCOPY);
        // The Graphics object cannot draw again until its device context has been given back.
        g->ReleaseHDC(dc);
    }
    addDirty(r);
}

void WindowsBacking::addDirty(const RECT& r) {
    SetRectRgn(scratchRegion_, r.left, r.top, r.right, r.bottom);
    // The region keeps exact shapes while dirtyBounds_ keeps only their hull: 10 x 10 squares at
    // (0, 0) and (90, 90) cover 200 pixels in the region but 10000 in the bounds.
    CombineRgn(dirtyRegion_, dirtyRegion_, scratchRegion_, RGN_OR);
    if (dirtyValid_) {
        const RECT previous = dirtyBounds_;
        UnionRect(&dirtyBounds_, &previous, &r);
    } else {
        dirtyBounds_ = r;
    }
    dirtyValid_ = true;
}

void WindowsBacking::clearDirty() {
    SetRectRgn(dirtyRegion_, 0, 0, 0, 0);
    dirtyBounds_ = RECT{};
    dirtyValid_ = false;
}

void WindowsBacking::forgetLayers() { layers_.fill(LayerKey{}); }

bool WindowsBacking::selectScene(std::uint32_t id) {
    // After prepare() has reset currentScene_, even the id shown before counts as a change.
    if (currentScene_ == id) return false;
    currentScene_ = id;
    forgetLayers();
    restore(RECT{0, 0, width_, height_});
    return true;
}

bool WindowsBacking::changeLayer(std::uint32_t id, std::uint64_t key) {
    // Ids beyond the remembered range have no stored key, so they are redrawn each time.
    if (id >= rememberedLayers) return true;
    LayerKey& entry = layers_[id];
    if (entry.valid && entry.key == key) return false;
    // The key is stored before anything is drawn, so a caller that gets true must draw the layer;
    // the next call with this key returns false.
    entry = LayerKey{key, true};
    return true;
}

Gdiplus::Font* WindowsBacking::font(float size, bool bold) {
    // The upper limit keeps the arithmetic small: 65536 gives 4194304 steps and a key of at most
    // 8388609.
    if (!std::isfinite(size) || size <= 0.0f || size > 65536.0f) return nullptr;
    // Sizes are rounded to 1/64 so that nearly equal ones share a font: 12.3 gives 787 steps, thus
    // 12.296875, and key 1575 when bold.
    const long steps = std::lround(64.0f * size);
    if (steps <= 0) return nullptr;
    const long cacheKey = steps * 2 + (bold ? 1 : 0);
    if (auto found = fonts_.find(cacheKey); found != fonts_.end()) return found->second.get();
    return fonts_.emplace(cacheKey, createPanelFont(static_cast<float>(steps) / 64.0f, bold)).first->second.get();
}

Gdiplus::Bitmap* WindowsBacking::image(std::uint32_t id, int width, int height, const WindowsArtwork* artwork) {
    if (artwork == nullptr || id >= imageSlots) return nullptr;
    Gdiplus::Bitmap* source = artwork->slot(id);
    if (source == nullptr) return nullptr;
    if (width < 1 || height < 1 || width > maximumImageSide || height > maximumImageSide) return nullptr;

    // The artwork is not part of the key, so callers must pass the one last given to prepare(),
    // which empties this cache when the artwork changes.
    const auto cacheKey = std::make_tuple(id, width, height);
    if (auto found = images_.find(cacheKey); found != images_.end()) return found->second.get();

    auto scaled = std::make_unique<Gdiplus::Bitmap>(width, height, PixelFormat32bppPARGB);
    if (scaled->GetLastStatus() != Gdiplus::Ok) return nullptr;
    {
        // Flipped tiling repeats the edge pixels outwards, so the filter does not
        // darken the borders with transparent samples from outside the source.
        Gdiplus::Graphics g(scaled.get());
        g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
        g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
        Gdiplus::ImageAttributes attributes;
        attributes.SetWrapMode(Gdiplus::WrapModeTileFlipXY);
        g.DrawImage(source, Gdiplus::Rect(0, 0, width, height), 0, 0, static_cast<INT>(source->GetWidth()),
                    static_cast<INT>(source->GetHeight()), Gdiplus::UnitPixel, &attributes);
    }
    // The cache keeps ownership; the pointer is valid only until prepare() clears images_.
    return images_.emplace(cacheKey, std::move(scaled)).first->second.get();
}

std::uint32_t WindowsBacking::pixel(int x, int y) const { return canvas_ ? canvas_->pixel(x, y) : 0; }

} // namespace norvik
