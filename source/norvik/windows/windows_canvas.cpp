/*
 * Draws one frame of the panel with GDI+ onto the working surface of a store that outlives the
 * canvas. The constructor prepares the store and sets the mapping from logical units to device
 * pixels, which the shape and text calls then rely on. Scene and layer calls ask the store whether
 * content changed; an accepted layer restores its background and clips what follows until it is
 * closed. Closing a layer puts back the graphics state saved when it opened, so this must happen
 * before the mapping is set again or the frame is copied out.
 */
#include "norvik/windows/windows_canvas.h"

#include "norvik/windows/windows_text.h"

#include <algorithm>
#include <cmath>

namespace norvik {

namespace {

// The packed value already has GDI+'s ARGB layout, alpha in the top byte: 0x80FF0000 is a
// half-transparent red.
Gdiplus::Color colourOf(std::uint32_t argb) { return Gdiplus::Color(static_cast<Gdiplus::ARGB>(argb)); }

Gdiplus::RectF rectOf(Rect r) { return Gdiplus::RectF(r.x, r.y, r.w, r.h); }

// Wine's GDI+ recurses until its stack overflows when it flattens curves that are
// tiny next to the device grid or next to the pen stroking them. Such curves change
// no pixel visibly when drawn as something simpler: corner arcs below one device
// pixel become sharp corners, and an ellipse or arc narrower than its pen becomes
// the round blob its stroke covers, the ellipse grown by half the pen and filled.
constexpr float minimumCornerPixels = 1.0f;

// The longer side decides, so a flat 20 x 0.5 ellipse under a pen of width 1 is still stroked
// normally.
bool narrowerThanPen(Rect r, float penWidth) { return std::max(r.w, r.h) < penWidth; }

// A stroke lies half outside its outline. With a pen of 1, a rectangle at x 10 and 0.4 wide
// becomes one at 9.5 and 1.4 wide.
Rect grownByHalf(Rect r, float penWidth) {
    const float half = penWidth / 2.0f;
    return Rect{r.x - half, r.y - half, r.w + penWidth, r.h + penWidth};
}

// A device coordinate as an int, far outside any surface when v is huge.
// Calls fill with the vertical gradient of box and ellipse: top at r.y, bottom at
// r.y + r.h.
template <typename Fill>
void withGradient(Rect r, std::uint32_t top, std::uint32_t bottom, Fill fill) {
    // The brush lives only during this call, so fill must use it at once and not keep a reference.
    // Callers rule out rectangles without area first, as a gradient needs two distinct end points.
    Gdiplus::LinearGradientBrush brush(Gdiplus::PointF(r.x, r.y), Gdiplus::PointF(r.x, r.y + r.h), colourOf(top),
                                       colourOf(bottom));
    brush.SetWrapMode(Gdiplus::WrapModeTile);
    fill(brush);
}

// Any value other than centre or right counts as left.
Gdiplus::StringAlignment alignmentOf(int align) {
    switch (align) {
    case alignCentre: return Gdiplus::StringAlignmentCenter;
    case alignRight: return Gdiplus::StringAlignmentFar;
    default: return Gdiplus::StringAlignmentNear;
    }
}

} // namespace

// The private store is declared before the pointer in the class and so is initialised first, which
// lets the pointer refer to it. The store must be prepared before the mapping is installed,
// because both the scale and the graphics object come from it.
WindowsCanvas::WindowsCanvas(HDC target, int width, int height, const WindowsArtwork* artwork, WindowsBacking* backing)
    : target_(target),
      artwork_(artwork),
      privateBacking_(backing == nullptr ? std::make_unique<WindowsBacking>() : nullptr),
      backing_(backing == nullptr ? privateBacking_.get() : backing) {
    backing_->prepare(width < 2 ? 1 : width, height < 2 ? 1 : height, artwork);
    installMapping();
}

// Closing the layer first keeps its clip from staying behind in a shared store. The flush
// completes pending GDI+ drawing before plain GDI reads the same pixels.
WindowsCanvas::~WindowsCanvas() {
    endLayer();
    WindowsPixels* pixels = backing_->canvasPixels();
    if (target_ != nullptr && pixels != nullptr) {
        pixels->flush();
        BitBlt(target_, 0, 0, backing_->width(), backing_->height(), pixels->dc(), 0, 0, SRCCOPY);
    }
}

// Looked up on every call instead of being kept. Null means that the store has no pixels, and each
// drawing method then returns early.
Gdiplus::Graphics* WindowsCanvas::graphics() const {
    WindowsPixels* pixels = backing_->canvasPixels();
    return pixels != nullptr ? pixels->graphics() : nullptr;
}

// Logical units letterboxed onto the surface, no clip, anti-aliased shapes and
// anti-aliased, grid-fitted text.
void WindowsCanvas::installMapping() {
    Gdiplus::Graphics* g = graphics();
    if (g == nullptr) return;
    const DeviceMapping& m = backing_->mapping();
    g->ResetTransform();
    g->ResetClip();
    g->SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    g->SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
    // Both steps are prepended, so a point is scaled first and then shifted: with scale 0.5 and
    // offset 10, logical 100 lands on device 60.
    g->TranslateTransform(m.offsetX, m.offsetY, Gdiplus::MatrixOrderPrepend);
    g->ScaleTransform(m.scale, m.scale, Gdiplus::MatrixOrderPrepend);
}

void WindowsCanvas::begin(int, int, float, float) {
    // The order matters: restoring the layer's saved state after the mapping was installed would
    // overwrite the fresh settings.
    endLayer();
    installMapping();
}

void WindowsCanvas::box(Rect r, float radius, std::uint32_t top, std::uint32_t bottom, std::uint32_t outline) {
    Gdiplus::Graphics* g = graphics();
    if (g == nullptr || !hasArea(r)) return;
    const float d = cornerDiameter(r, std::isnan(radius) ? 0.0f : radius);
    Gdiplus::GraphicsPath path;
    // The limit applies to the diameter in device pixels: a diameter of 3 at scale 0.25 gives
    // 0.75, so the corners are drawn sharp.
    if (d * backing_->mapping().scale < minimumCornerPixels) {
        const Gdiplus::PointF corners[4] = {{r.x, r.y}, {r.x + r.w, r.y}, {r.x + r.w, r.y + r.h}, {r.x, r.y + r.h}};
        path.AddLines(corners, 4);
    } else {
        const float right = r.x + r.w - d, lower = r.y + r.h - d;
        // Angles run clockwise from the positive x axis, so this arc goes from the left edge to
        // the top edge. GDI+ joins successive arcs with straight lines, which form the top, right
        // and bottom sides.
        path.AddArc(r.x, r.y, d, d, 180.0f, 90.0f);
        path.AddArc(right, r.y, d, d, 270.0f, 90.0f);
        path.AddArc(right, lower, d, d, 0.0f, 90.0f);
        path.AddArc(r.x, lower, d, d, 90.0f, 90.0f);
    }
    // Adds the missing left side, so that the outline is complete there too.
    path.CloseFigure();
    // One visible end is enough, since a gradient may fade out to full transparency.
    if (visible(top) || visible(bottom)) {
        withGradient(r, top, bottom, [&](const Gdiplus::Brush& fill) { g->FillPath(&fill, &path); });
    }
    if (visible(outline)) {
        const Gdiplus::Pen pen(colourOf(outline), 1.0f);
        g->DrawPath(&pen, &path);
    }
}

void WindowsCanvas::line(float x1, float y1, float x2, float y2, std::uint32_t colour, float width) {
    Gdiplus::Graphics* g = graphics();
    if (g == nullptr || !visible(colour)) return;
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) return;
    // GDI+ would still draw a thin line for a pen of width 0, so such widths are turned away here.
    if (!std::isfinite(width) || width <= 0.0f) return;
    const Gdiplus::Pen pen(colourOf(colour), width);
    g->DrawLine(&pen, x1, y1, x2, y2);
}

void WindowsCanvas::text(const std::string& utf8, Rect r, float size, std::uint32_t colour, bool bold, int align) {
    Gdiplus::Graphics* g = graphics();
    if (g == nullptr || !hasArea(r) || !visible(colour)) return;
    // The store's cache owns the font; it must not be deleted here.
    Gdiplus::Font* font = backing_->font(size, bold);
    if (font == nullptr) return;
    const std::wstring wide = panelText(utf8);
    if (wide.empty()) return;

    Gdiplus::StringFormat format;
    format.SetAlignment(alignmentOf(align));
    format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
    format.SetTrimming(Gdiplus::StringTrimmingEllipsisCharacter);
    format.SetFormatFlags(Gdiplus::StringFormatFlagsNoWrap);
    const Gdiplus::SolidBrush brush(colourOf(colour));
    const std::wstring shown = fitWithEllipsis(*g, wide, *font, format, r.w);
    g->DrawString(shown.c_str(), static_cast<INT>(shown.size()), font, rectOf(r), &format, &brush);
}

void WindowsCanvas::ellipse(Rect r, std::uint32_t top, std::uint32_t bottom, std::uint32_t outline) {
    Gdiplus::Graphics* g = graphics();
    if (g == nullptr || !hasArea(r)) return;
    if (visible(top) || visible(bottom)) {
        withGradient(r, top, bottom, [&](const Gdiplus::Brush& fill) { g->FillEllipse(&fill, rectOf(r)); });
    }
    if (!visible(outline)) return;
    if (narrowerThanPen(r, 1.0f)) {
        const Gdiplus::SolidBrush blob(colourOf(outline));
        g->FillEllipse(&blob, rectOf(grownByHalf(r, 1.0f)));
        return;
    }
    const Gdiplus::Pen pen(colourOf(outline), 1.0f);
    g->DrawEllipse(&pen, rectOf(r));
}

void WindowsCanvas::arc(Rect r, float startDegrees, float sweepDegrees, std::uint32_t colour, float width) {
    Gdiplus::Graphics* g = graphics();
    if (g == nullptr || !hasArea(r) || !visible(colour)) return;
    if (!std::isfinite(startDegrees) || !std::isfinite(sweepDegrees) || sweepDegrees == 0.0f) return;
    if (!std::isfinite(width) || width <= 0.0f) return;
    // The blob ignores start and sweep, so even a short arc becomes a full dot at this size.
    if (narrowerThanPen(r, width)) {
        const Gdiplus::SolidBrush blob(colourOf(colour));
        g->FillEllipse(&blob, rectOf(grownByHalf(r, width)));
        return;
    }
    const Gdiplus::Pen pen(colourOf(colour), width);
    // The start angle may wrap, 450 becoming 90, but the sweep is clamped: wrapping would turn 720
    // into 0 and draw nothing.
    g->DrawArc(&pen, rectOf(r), std::fmod(startDegrees, 360.0f), std::clamp(sweepDegrees, -360.0f, 360.0f));
}

bool WindowsCanvas::image(std::uint32_t id, Rect r) {
    // Nothing is drawn for the background; the result only tells whether the artwork has it.
    if (id == 0) return artwork_ != nullptr && artwork_->has(0);
    if (id >= imageSlots || artwork_ == nullptr || !artwork_->has(id) || !isFinite(r)) return false;

    // Device size rounded to whole pixels and at least 1 x 1.
    const DeviceMapping& m = backing_->mapping();
    // Computed in double and checked against the limit before the conversion to int, which could
    // otherwise overflow. A width of 50.3 at scale 0.75 gives 37.725, so 38 pixels.
    const double w = std::max(std::round(static_cast<double>(r.w) * m.scale), 1.0);
    const double h = std::max(std::round(static_cast<double>(r.h) * m.scale), 1.0);
    if (w > WindowsBacking::maximumImageSide || h > WindowsBacking::maximumImageSide) return false;
    const int pw = static_cast<int>(w), ph = static_cast<int>(h);
    Gdiplus::Bitmap* scaled = backing_->image(id, pw, ph, artwork_);
    if (scaled == nullptr) return false;

    // The pre-scaled pixels are copied one to one at the rounded device position.
    const int x = pixelCoordinate(std::round(static_cast<double>(m.x(r.x))));
    const int y = pixelCoordinate(std::round(static_cast<double>(m.y(r.y))));
    Gdiplus::Graphics* g = graphics();
    // An image wholly off the surface still counts as handled; false is for images that cannot be
    // supplied.
    if (g == nullptr || x >= backing_->width() || y >= backing_->height() || x + w <= 0 || y + h <= 0) return true;
    const Gdiplus::GraphicsState state = g->Save();
    g->ResetTransform();
    g->SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
    g->SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    // Passing the size explicitly keeps GDI+ from scaling by the bitmap's resolution.
    g->DrawImage(scaled, x, y, pw, ph);
    g->Restore(state);
    return true;
}

bool WindowsCanvas::scene(std::uint32_t id) { return backing_->selectScene(id); }

bool WindowsCanvas::layer(std::uint32_t id, Rect r, std::uint64_t key) {
    // Done before the key is compared, so the previous layer's clip is gone even when this call
    // returns false.
    endLayer();
    // The key is remembered before anything is drawn, so a caller that gets true must draw the
    // layer now; the same key may be refused next time.
    if (!backing_->changeLayer(id, key)) return false;

    // The base image comes back under r grown by two device pixels on every side.
    if (isFinite(r)) {
        const PixelBounds b = layerRestoreBounds(backing_->mapping(), r, backing_->width(), backing_->height());
        backing_->restore(RECT{b.left, b.top, b.right, b.bottom});
    }

    Gdiplus::Graphics* g = graphics();
    if (g == nullptr) return true;
    // Saved before the clip is set, so that closing the layer brings back the unclipped state.
    layerState_ = g->Save();
    layerOpen_ = true;
    // Nothing can be drawn inside a rectangle without area.
    g->SetClip(hasArea(r) ? rectOf(r) : Gdiplus::RectF(0.0f, 0.0f, 0.0f, 0.0f), Gdiplus::CombineModeReplace);
    return true;
}

// Harmless to repeat, which lets the destructor, begin and layer call it without checking. The
// flag is cleared even if the graphics object is no longer there.
void WindowsCanvas::endLayer() {
    if (!layerOpen_) return;
    if (Gdiplus::Graphics* g = graphics()) g->Restore(layerState_);
    layerOpen_ = false;
}

} // namespace norvik
