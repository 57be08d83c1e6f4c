#include "editor_snapshot/snapshot_render.h"

#include "norvik/cairo/cairo_artwork.h"
#include "norvik/cairo/cairo_backing.h"
#include "norvik/cairo/cairo_canvas.h"

#include <memory>

namespace norvik::snapshot {

bool renderFrame(const Surface& surface, const Options& options, CairoBacking& backing, std::string& error) {
    std::unique_ptr<CairoArtwork> artwork;
    if (options.artwork) {
        artwork = std::make_unique<CairoArtwork>(*options.artwork);
        // A partial set would silently fall back to the procedural panel or drop pictures.
        if (!artwork->complete()) {
            error = "the artwork folder " + options.artwork->string() + " lacks some of the six images";
            return false;
        }
    }
    CairoCanvas canvas(options.width, options.height, artwork.get(), &backing);
    surface.draw(canvas, options.width, options.height);
    return true;
}

bool writeSnapshot(const Options& options, std::string& error) {
    const std::optional<Surface> surface = makeSurface(options, error);
    if (!surface) return false;
    CairoBacking backing;
    if (!renderFrame(*surface, options, backing, error)) return false;
    if (!backing.writePng(options.output)) {
        error = "cannot write " + options.output.string();
        return false;
    }
    return true;
}

} // namespace norvik::snapshot
