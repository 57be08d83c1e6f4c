#pragma once

#include "norvik/editor/canvas.h"
#include "norvik/windows/gdiplus_headers.h"
#include "norvik/windows/windows_pixels.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <tuple>

namespace norvik {

class WindowsArtwork;

// The long-lived off-screen store behind the per-frame WindowsCanvas of one editor:
// the base image (the empty panel every restore copies from), the working surface
// frames draw into and the view presents, the background at its native size, the
// current scene, the remembered layer keys, caches of pre-scaled artwork and of
// fonts, and the region changed since the last presentation.
//
// GDI+ must be running from construction to destruction. Only the user-interface
// thread uses a store.
class WindowsBacking {
public:
    // Pre-scaled images larger than this on a side are refused: no panel element is
    // ever drawn that large, and such a bitmap would take gigabytes.
    static constexpr int maximumImageSide = 16384;

    WindowsBacking();
    ~WindowsBacking();
    WindowsBacking(const WindowsBacking&) = delete;
    WindowsBacking& operator=(const WindowsBacking&) = delete;

    // Builds the buffers for a device size; sides below 1 are taken as 1. Nothing
    // happens when size and artwork are those of the last call. Otherwise the base
    // image is recomposed, the image cache is emptied, every layer key is forgotten,
    // no scene is current and the whole surface is marked dirty. A different artwork
    // object than last time also rebuilds, and redraws the native-size background,
    // so that neither the base image nor a cached image shows an older picture.
    // When the buffers cannot be allocated the store has no pixels and every
    // drawing on it is skipped.
    void prepare(int width, int height, const WindowsArtwork* artwork);

    // Copies r, clipped to the surface, from the base image to the working surface
    // and adds it to the dirty region; an empty rectangle does nothing.
    void restore(RECT r);

    // Scene memory: false when id is the current scene; otherwise makes it current,
    // forgets every layer key, restores the whole surface and returns true. After
    // construction and after every rebuild no scene is current, whatever the id.
    bool selectScene(std::uint32_t id);

    // Layer memory: false when id is remembered with exactly this key; otherwise
    // remembers the key (ids below rememberedLayers only) and returns true.
    bool changeLayer(std::uint32_t id, std::uint64_t key);

    // The panel font at an em size of size logical units (the canvas's world
    // transform scales it to the device). Sizes whose 64-fold value rounds alike
    // share one entry, made at that rounded size. A font that cannot be created is
    // remembered as null. Null too for sizes that are not positive and finite, or
    // too small (below 1/128) or too large (above 65536) to set.
    Gdiplus::Font* font(float size, bool bold);
    std::size_t cachedFontCount() const { return fonts_.size(); }

    // The artwork image id scaled once to width x height with bicubic filtering;
    // null when id is 16 or more, the artwork is null, that slot is empty or a side
    // is below 1 or above maximumImageSide. Cached per (id, width, height) until the
    // buffers are rebuilt.
    Gdiplus::Bitmap* image(std::uint32_t id, int width, int height, const WindowsArtwork* artwork);
    std::size_t cachedImageCount() const { return images_.size(); }

    // The working surface, null before the first prepare or when its buffers could
    // not be allocated. The view copies from its device context after flushing it.
    WindowsPixels* canvasPixels() const { return canvas_.get(); }
    int width() const { return width_; }
    int height() const { return height_; }
    const DeviceMapping& mapping() const { return mapping_; }

    // Everything restored or rebuilt since the last clearDirty: the union of those
    // rectangles (for InvalidateRgn) and its bounds. The view invalidates the region
    // after a render, then clears it.
    HRGN dirtyRegion() const { return dirtyRegion_; }
    bool dirtyValid() const { return dirtyValid_; }
    RECT dirtyBounds() const { return dirtyBounds_; }
    void clearDirty();

    // One working-surface pixel as opaque 0xFFRRGGBB, with everything drawn so far;
    // 0 outside the surface.
    std::uint32_t pixel(int x, int y) const;

private:
    struct LayerKey {
        std::uint64_t key = 0;
        bool valid = false;
    };

    void forgetLayers();
    void composeBase(const WindowsArtwork* artwork);
    void addDirty(const RECT& r);

    std::array<LayerKey, rememberedLayers> layers_{};
    std::optional<std::uint32_t> currentScene_;
    std::map<std::tuple<std::uint32_t, int, int>, std::unique_ptr<Gdiplus::Bitmap>> images_;
    std::map<long, std::unique_ptr<Gdiplus::Font>> fonts_;
    RECT dirtyBounds_{};
    bool dirtyValid_ = false;
    HRGN dirtyRegion_ = nullptr;
    HRGN scratchRegion_ = nullptr;
    std::unique_ptr<WindowsPixels> artworkPixels_;
    const WindowsArtwork* artwork_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    DeviceMapping mapping_;
    std::unique_ptr<WindowsPixels> canvas_;
    std::unique_ptr<WindowsPixels> base_;
};

} // namespace norvik
