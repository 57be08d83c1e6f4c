#pragma once

#include "norvik/editor/canvas.h"
#include "norvik/windows/gdiplus_headers.h"
#include "norvik/windows/windows_artwork.h"
#include "norvik/windows/windows_backing.h"

#include <memory>

namespace norvik {

// The drawing contract on GDI+. One canvas draws one frame into a WindowsBacking
// that keeps the pixels, scene and layer keys between frames.
//
// Arguments that cannot describe a shape (NaN or infinite coordinates, line and pen
// widths of 0 or less, text sizes of 0 or less, rectangles without area) draw
// nothing. GDI+ records its own errors in the graphics object and goes on; nothing
// is reported to the caller.
class WindowsCanvas final : public Canvas {
public:
    // Prepares backing (a private store when null) for width x height device pixels;
    // a side below 2 is taken as 1. artwork may be null; it must outlive the canvas.
    // With a target device context the finished frame is copied onto it when the
    // canvas is destroyed; the editor view passes none and presents the store itself.
    WindowsCanvas(HDC target, int width, int height, const WindowsArtwork* artwork, WindowsBacking* backing = nullptr);
    ~WindowsCanvas() override;
    WindowsCanvas(const WindowsCanvas&) = delete;
    WindowsCanvas& operator=(const WindowsCanvas&) = delete;

    // The device size is the one given at construction; begin's arguments only mark
    // the start of the frame, and the logical panel is always 1600 x 800.
    void begin(int width, int height, float logicalW, float logicalH) override;
    void box(Rect r, float radius, std::uint32_t top, std::uint32_t bottom, std::uint32_t outline) override;
    void line(float x1, float y1, float x2, float y2, std::uint32_t colour, float width) override;
    // The text ends at its first NUL; line breaks are shown as spaces, so the text
    // always stays on one line.
    void text(const std::string& utf8, Rect r, float size, std::uint32_t colour, bool bold, int align) override;
    void ellipse(Rect r, std::uint32_t top, std::uint32_t bottom, std::uint32_t outline) override;
    // Sweeps beyond one turn draw the whole ellipse once.
    void arc(Rect r, float startDegrees, float sweepDegrees, std::uint32_t colour, float width) override;
    bool image(std::uint32_t id, Rect r) override;
    bool scene(std::uint32_t id) override;
    // Layers do not nest: opening one while another is open closes the open one first.
    bool layer(std::uint32_t id, Rect r, std::uint64_t key) override;
    // Does nothing when no layer is open.
    void endLayer() override;

    WindowsBacking& backing() { return *backing_; }

private:
    Gdiplus::Graphics* graphics() const;
    void installMapping();

    HDC target_;
    const WindowsArtwork* artwork_;
    std::unique_ptr<WindowsBacking> privateBacking_;
    WindowsBacking* backing_;
    Gdiplus::GraphicsState layerState_ = 0;
    bool layerOpen_ = false;
};

} // namespace norvik
