#pragma once

#include "norvik/cairo/cairo_handles.h"
#include "norvik/editor/canvas.h"

#include <array>
#include <cstdint>
#include <filesystem>

namespace norvik {

// The six panel images, read once from PNG files in one folder. Slot n holds image
// id n of the canvas; slots 6 to 15 stay empty. The file names are fixed:
//
//   0 panel-background.png     1774 x 887
//   1 knob.png                  102 x 102
//   2 threshold-fader-cap.png    70 x 106
//   3 release-fader-cap.png      67 x 104
//   4 display-plate.png         185 x 48
//   5 power-button.png           51 x 51
//
// A missing or undecodable file leaves its slot empty; the sizes are not checked,
// every image is scaled to the rectangle it is drawn into.
class CairoArtwork {
public:
    static constexpr std::uint32_t imageCount = 6;

    explicit CairoArtwork(const std::filesystem::path& folder);

    // File name of image id (0 to 5); empty for any other id.
    static const char* fileName(std::uint32_t id);

    bool has(std::uint32_t id) const { return slot(id) != nullptr; }
    // The decoded image of id, or null when that slot is empty or id is invalid.
    cairo_surface_t* slot(std::uint32_t id) const;
    // All six images loaded; an editor shows artwork only when this holds.
    bool complete() const;

private:
    std::array<CairoSurface, imageSlots> slots_;
};

} // namespace norvik
