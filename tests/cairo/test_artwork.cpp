#include "test_artwork.h"

#include <cairo.h>
#include <stdlib.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace norvik::testing {

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "norvik-cairo-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void writeTestArtwork(const std::filesystem::path& folder, ArtworkSet images) {
    for (const TestImage& image : testArtwork()) {
        if ((images & (1u << image.id)) == 0) continue;
        CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height));
        CairoContext cr(cairo_create(surface.get()));
        const int half = image.height / 2;
        setSourceColour(cr.get(), image.top);
        cairo_rectangle(cr.get(), 0, 0, image.width, half);
        cairo_fill(cr.get());
        setSourceColour(cr.get(), image.bottom);
        cairo_rectangle(cr.get(), 0, half, image.width, image.height - half);
        cairo_fill(cr.get());
        cr.reset();
        const std::string path = (folder / CairoArtwork::fileName(image.id)).string();
        if (cairo_surface_write_to_png(surface.get(), path.c_str()) != CAIRO_STATUS_SUCCESS) {
            throw std::runtime_error("cannot write " + path);
        }
    }
}

const CairoArtwork* testCairoArtwork(ArtworkSet images) {
    struct Loaded {
        TempFolder folder;
        std::unique_ptr<CairoArtwork> artwork;
    };
    static std::map<ArtworkSet, Loaded> loaded;
    if (images == noArtwork) return nullptr;
    auto found = loaded.find(images);
    if (found == loaded.end()) {
        found = loaded.try_emplace(images).first;
        writeTestArtwork(found->second.folder.path(), images);
        found->second.artwork = std::make_unique<CairoArtwork>(found->second.folder.path());
    }
    return found->second.artwork.get();
}

} // namespace norvik::testing
