#pragma once

#include "norvik/editor/canvas.h"
#include "norvik/windows/gdiplus_headers.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace norvik {

// The six panel images, decoded once from PNG data and kept as 32 bpp premultiplied
// ARGB bitmaps. Slot n holds image id n of the canvas (resource 500 + n of the
// module): 0 the 1774 x 887 background, 1 knob, 2 threshold fader cap, 3 release
// fader cap, 4 display plate, 5 power button. Slots 6 to 15 stay empty. A missing or
// undecodable image leaves its slot empty; sizes are not checked, every image is
// scaled to the rectangle it is drawn into. GDI+ must be running.
class WindowsArtwork {
public:
    static constexpr std::uint32_t imageCount = 6;
    static constexpr int firstResource = 500;

    // No images.
    WindowsArtwork() = default;
    // The RCDATA resources 500 to 505 of module (PNG data).
    explicit WindowsArtwork(HINSTANCE module);

    // Decodes PNG (or any other format GDI+ reads) bytes into slot id. On failure,
    // or for an id of 16 or more, the slot is left empty and the result is false.
    bool load(std::uint32_t id, const void* data, std::size_t size);

    bool has(std::uint32_t id) const { return slot(id) != nullptr; }
    // The bitmap of id, or null when that slot is empty or id is invalid.
    Gdiplus::Bitmap* slot(std::uint32_t id) const;
    // All six images loaded; an editor shows artwork only when this holds.
    bool complete() const;

private:
    std::array<std::unique_ptr<Gdiplus::Bitmap>, imageSlots> slots_;
};

} // namespace norvik
