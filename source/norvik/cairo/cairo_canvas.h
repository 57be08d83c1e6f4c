#pragma once

#include "norvik/cairo/cairo_artwork.h"
#include "norvik/cairo/cairo_backing.h"
#include "norvik/cairo/cairo_handles.h"
#include "norvik/editor/canvas.h"

#include <memory>

namespace norvik {

// The drawing contract on Cairo and Pango. One canvas draws one frame into a
// CairoBacking that keeps the pixels, scene and layer keys between frames.
//
// Arguments that cannot describe a shape (NaN or infinite coordinates, line and pen
// widths of 0 or less, text sizes of 0 or less, text rectangles without area) draw
// nothing, so one bad value never puts the frame's Cairo context into its error
// state and silences everything drawn after it.
class CairoCanvas final : public Canvas {
public:
    // Prepares backing (a private store when null) for width x height device pixels;
    // a side below 2 is taken as 1. artwork may be null; it must outlive the canvas.
    CairoCanvas(int width, int height, const CairoArtwork* artwork, CairoBacking* backing = nullptr);
    ~CairoCanvas() override;
    CairoCanvas(const CairoCanvas&) = delete;
    CairoCanvas& operator=(const CairoCanvas&) = delete;

    // The device size is the one given at construction; begin's arguments only mark
    // the start of the frame, and the logical panel is always 1600 x 800.
    void begin(int width, int height, float logicalW, float logicalH) override;
    void box(Rect r, float radius, std::uint32_t top, std::uint32_t bottom, std::uint32_t outline) override;
    void line(float x1, float y1, float x2, float y2, std::uint32_t colour, float width) override;
    void text(const std::string& utf8, Rect r, float size, std::uint32_t colour, bool bold, int align) override;
    void ellipse(Rect r, std::uint32_t top, std::uint32_t bottom, std::uint32_t outline) override;
    void arc(Rect r, float startDegrees, float sweepDegrees, std::uint32_t colour, float width) override;
    bool image(std::uint32_t id, Rect r) override;
    bool scene(std::uint32_t id) override;
    // Layers do not nest: opening one while another is open closes the open one first.
    bool layer(std::uint32_t id, Rect r, std::uint64_t key) override;
    // Does nothing when no layer is open.
    void endLayer() override;

    CairoBacking& backing() { return *backing_; }

private:
    void installMapping();
    void fillAndOutline(std::uint32_t top, std::uint32_t bottom, std::uint32_t outline, float y, float h);

    std::unique_ptr<CairoBacking> privateBacking_;
    CairoBacking* backing_;
    const CairoArtwork* artwork_;
    CairoContext cr_;
    bool layerOpen_ = false;
};

} // namespace norvik
