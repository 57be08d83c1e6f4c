#include "norvik/cairo/cairo_artwork.h"

namespace norvik {

namespace {

constexpr std::array<const char*, CairoArtwork::imageCount> fileNames = {
    "panel-background.png", "knob.png",          "threshold-fader-cap.png",
    "release-fader-cap.png", "display-plate.png", "power-button.png",
};

} // namespace

CairoArtwork::CairoArtwork(const std::filesystem::path& folder) {
    for (std::uint32_t id = 0; id < imageCount; ++id) {
        const std::string path = (folder / fileNames[id]).string();
        CairoSurface image(cairo_image_surface_create_from_png(path.c_str()));
        // Cairo reports a missing or broken file through the surface status.
        if (cairo_surface_status(image.get()) == CAIRO_STATUS_SUCCESS) slots_[id] = std::move(image);
    }
}

const char* CairoArtwork::fileName(std::uint32_t id) { return id < imageCount ? fileNames[id] : ""; }

cairo_surface_t* CairoArtwork::slot(std::uint32_t id) const { return id < imageSlots ? slots_[id].get() : nullptr; }

bool CairoArtwork::complete() const {
    for (std::uint32_t id = 0; id < imageCount; ++id) {
        if (!has(id)) return false;
    }
    return true;
}

} // namespace norvik
