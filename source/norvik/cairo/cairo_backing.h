#pragma once

#include "norvik/cairo/cairo_handles.h"
#include "norvik/editor/canvas.h"

#include <pango/pango.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <tuple>

namespace norvik {

class CairoArtwork;

// A rectangle of device pixels; right and bottom are exclusive.
struct PixelRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
    bool operator==(const PixelRect&) const = default;
};

// The long-lived store behind the per-frame CairoCanvas of one editor: the base image
// (the empty panel every restore copies from), the working surface frames draw into
// and that is presented, the current scene, the remembered layer keys, caches of
// pre-scaled artwork and fonts, and the region changed since the last presentation.
class CairoBacking {
public:
    // Cairo image surfaces cannot be larger than this in either direction.
    static constexpr int maximumSide = 32767;

    CairoBacking();
    ~CairoBacking();
    CairoBacking(const CairoBacking&) = delete;
    CairoBacking& operator=(const CairoBacking&) = delete;

    // Builds the buffers for a device size; sides are clamped to 1..maximumSide.
    // Nothing happens when size and artwork are those of the last call. Otherwise the
    // base image is recomposed, image and font caches are emptied, every layer key is
    // forgotten, no scene is current and the whole surface is marked dirty. Unlike a
    // pure size check, a different artwork object also rebuilds, so that neither the
    // base image nor the cached images can show pictures from an older artwork.
    void prepare(int width, int height, const CairoArtwork* artwork);

    // Copies r, clipped to the surface, from the base image to the working surface
    // and adds it to the dirty region.
    void restore(PixelRect r);

    // Scene memory: false when id is the current scene; otherwise makes it current,
    // forgets every layer key, restores the whole surface and returns true.
    bool selectScene(std::uint32_t id);

    // Layer memory: false when id is remembered with exactly this key; otherwise
    // remembers the key (ids below rememberedLayers only) and returns true.
    bool changeLayer(std::uint32_t id, std::uint64_t key);

    // The artwork image id scaled once to width x height with a high-quality filter;
    // null when id is 16 or more, the artwork is null or that slot is empty. Cached
    // per (id, width, height) until the buffers are rebuilt.
    cairo_surface_t* image(std::uint32_t id, int width, int height, const CairoArtwork* artwork);
    std::size_t cachedImageCount() const { return images_.size(); }

    // The panel font at an em size of size logical units, as device pixels; null
    // when no panel font is installed. Sizes whose 64-fold value rounds alike share
    // one entry, made at that rounded size.
    const PangoFontDescription* font(float size, bool bold);

    // The working surface (ARGB32) and its size and logical-to-device mapping.
    cairo_surface_t* surface() const { return canvas_.get(); }
    int width() const { return width_; }
    int height() const { return height_; }
    const DeviceMapping& mapping() const { return mapping_; }

    // Everything restored or rebuilt since the last clearDirty: the union of those
    // rectangles and its bounds. A presenting view copies the region, then clears it.
    const cairo_region_t* dirtyRegion() const { return dirtyRegion_.get(); }
    bool dirtyValid() const { return !cairo_region_is_empty(dirtyRegion_.get()); }
    PixelRect dirtyBounds() const;
    void clearDirty();

    // One working-surface pixel as 0xAARRGGBB (not premultiplied); 0 outside the surface.
    std::uint32_t pixel(int x, int y) const;
    // Writes the working surface as a PNG file; false when that failed.
    bool writePng(const std::filesystem::path& path) const;

private:
    struct LayerKey {
        std::uint64_t key = 0;
        bool valid = false;
    };
    struct FontRelease {
        void operator()(PangoFontDescription* f) const { pango_font_description_free(f); }
    };

    void forgetLayers();
    void composeBase(const CairoArtwork* artwork);
    void addDirty(PixelRect r);

    std::array<LayerKey, rememberedLayers> layers_{};
    std::optional<std::uint32_t> currentScene_;
    std::map<std::tuple<std::uint32_t, int, int>, CairoSurface> images_;
    std::map<long long, std::unique_ptr<PangoFontDescription, FontRelease>> fonts_;
    CairoRegion dirtyRegion_;
    const CairoArtwork* artwork_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    DeviceMapping mapping_;
    CairoSurface canvas_;
    CairoSurface base_;
};

} // namespace norvik
