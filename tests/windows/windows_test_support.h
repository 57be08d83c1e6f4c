#pragma once

#include "norvik/windows/gdiplus_headers.h"
#include "norvik/windows/windows_artwork.h"
#include "norvik/windows/windows_pixels.h"
#include "support/canvas_contract.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace norvik::testing {

// GDI+ runs for the whole test program; everything the helpers below keep is
// released before it shuts down.

// The PNG bytes of resource 500 + id of this test program (the test image id).
std::span<const std::byte> testResource(std::uint32_t id);

// Artwork of the test images in the set: the full set loaded from this program's
// resources the way the plug-in loads its own, other sets decoded image by image
// from the same resource bytes. Kept for the whole program; null for noArtwork.
const WindowsArtwork* testWindowsArtwork(ArtworkSet images);

// PNG encoding and decoding through GDI+.
std::vector<std::byte> encodePng(Gdiplus::Bitmap& bitmap);
bool writePng(const WindowsPixels& pixels, const std::filesystem::path& path);

// The pixel of a 32 bpp bitmap in its own format (premultiplied stays premultiplied).
std::uint32_t rawPixel(Gdiplus::Bitmap& bitmap, int x, int y);

} // namespace norvik::testing
