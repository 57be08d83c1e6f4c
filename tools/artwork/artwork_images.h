#pragma once

// The six panel artwork images, painted through the drawing contract into the Cairo
// canvas and written as PNG files under the names the editor's artwork loaders read.

#include "norvik/cairo/cairo_handles.h"
#include "norvik/editor/canvas.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

namespace norvik::artwork {

struct ImageSize {
    int width;
    int height;
};

// Native size of image id 0 ... 5, fixed by the panel layout.
inline constexpr std::array<ImageSize, 6> imageSizes = {{
    {1774, 887},  // panel background
    {102, 102},   // knob
    {70, 106},    // threshold fader cap
    {67, 104},    // release fader cap
    {185, 48},    // display plate
    {51, 51},     // power button
}};

// Paints image id (artwork pixels, origin at the image's top-left corner) onto canvas.
// Ids above 5 paint nothing.
void paintImage(std::uint32_t id, Canvas& canvas);

// Image id rendered at its native size (ARGB32, transparent where nothing is painted);
// null for an id above 5.
CairoSurface renderImage(std::uint32_t id);

// Renders all six images into folder (which must exist). On failure returns false and
// names the file in error.
bool writeImages(const std::filesystem::path& folder, std::string& error);

// The pieces, one per image (artwork_background.cpp, artwork_parts.cpp).
void paintBackground(Canvas& canvas);
void paintKnob(Canvas& canvas);
void paintFaderCap(Canvas& canvas, float width, float height, std::uint32_t index);
void paintDisplayPlate(Canvas& canvas);
void paintPowerButton(Canvas& canvas);

} // namespace norvik::artwork
