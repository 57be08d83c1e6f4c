#pragma once

#include "norvik/cairo/cairo_artwork.h"
#include "support/canvas_contract.h"

#include <filesystem>

namespace norvik::testing {

// A fresh folder under the system's temporary directory, removed with its contents.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Writes the test images of the set as PNG files under the names CairoArtwork reads.
void writeTestArtwork(const std::filesystem::path& folder, ArtworkSet images);

// Artwork loaded from the test images of the set, written once per set and kept for
// the whole test program; null for noArtwork.
const CairoArtwork* testCairoArtwork(ArtworkSet images);

} // namespace norvik::testing
