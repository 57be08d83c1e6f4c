// Rendering the artwork images: every image is painted in artwork pixels through a
// ReferenceCanvas over a Cairo canvas of 1774 x 887 device pixels. That canvas maps the
// 1600 x 800 logical panel onto the full artwork size, so the adapter's 1600/1774 and
// the canvas's 1774/1600 cancel and one artwork pixel is one device pixel. The small
// images are painted at the origin and cut out of the top-left corner.

#include "artwork/artwork_images.h"
#include "artwork/artwork_style.h"

#include "norvik/cairo/cairo_artwork.h"
#include "norvik/cairo/cairo_backing.h"
#include "norvik/cairo/cairo_canvas.h"

namespace norvik::artwork {

void paintImage(std::uint32_t id, Canvas& canvas) {
    switch (id) {
    case 0: paintBackground(canvas); break;
    case 1: paintKnob(canvas); break;
    case 2: paintFaderCap(canvas, 70.0f, 106.0f, colour::accent); break;
    case 3: paintFaderCap(canvas, 67.0f, 104.0f, 0xfff5faffu); break;
    case 4: paintDisplayPlate(canvas); break;
    case 5: paintPowerButton(canvas); break;
    default: break;
    }
}

CairoSurface renderImage(std::uint32_t id) {
    if (id >= imageSizes.size()) return nullptr;
    const ImageSize size = imageSizes[id];

    CairoBacking backing;
    {
        CairoCanvas canvas(artworkWidth, artworkHeight, nullptr, &backing);
        canvas.begin(artworkWidth, artworkHeight, logicalWidth, logicalHeight);
        // The backing starts as the opaque empty panel; the images start transparent.
        {
            CairoContext clear(cairo_create(backing.surface()));
            cairo_set_operator(clear.get(), CAIRO_OPERATOR_CLEAR);
            cairo_paint(clear.get());
        }
        ReferenceCanvas artwork(canvas);
        paintImage(id, artwork);
    }

    CairoSurface image(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size.width, size.height));
    CairoContext cr(cairo_create(image.get()));
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr.get(), backing.surface(), 0.0, 0.0);
    cairo_paint(cr.get());
    cr.reset();
    cairo_surface_flush(image.get());
    return image;
}

bool writeImages(const std::filesystem::path& folder, std::string& error) {
    for (std::uint32_t id = 0; id < imageSizes.size(); ++id) {
        const CairoSurface image = renderImage(id);
        const std::filesystem::path path = folder / CairoArtwork::fileName(id);
        if (cairo_surface_write_to_png(image.get(), path.string().c_str()) != CAIRO_STATUS_SUCCESS) {
            error = "cannot write " + path.string();
            return false;
        }
    }
    return true;
}

} // namespace norvik::artwork
