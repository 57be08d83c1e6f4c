/*
 * Ties each Cairo reference the backend holds to a unique_ptr whose deleter gives that one
 * reference back, and unpacks 32-bit colours into the doubles Cairo takes. An object lives on past
 * its handle while Cairo or another holder still references it.
 */
#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>

namespace norvik {

// Owning handles for the Cairo objects the backend keeps.
struct CairoSurfaceRelease {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct CairoContextRelease {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};
struct CairoRegionRelease {
    void operator()(cairo_region_t* r) const { cairo_region_destroy(r); }
};
struct CairoPatternRelease {
    void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
};

using CairoSurface = std::unique_ptr<cairo_surface_t, CairoSurfaceRelease>;
using CairoContext = std::unique_ptr<cairo_t, CairoContextRelease>;
using CairoRegion = std::unique_ptr<cairo_region_t, CairoRegionRelease>;
using CairoPattern = std::unique_ptr<cairo_pattern_t, CairoPatternRelease>;

// Channels of a 0xAARRGGBB colour as Cairo's 0..1 components (not premultiplied).
inline double alphaOf(std::uint32_t c) { return static_cast<double>((c >> 24) & 0xFFu) / 255.0; }
// The shift moves the wanted byte lowest and the mask drops those above it: 0xFF804000 gives red
// 128/255, about 0.502, green 64/255, about 0.251, and blue 0.
inline double redOf(std::uint32_t c) { return static_cast<double>((c >> 16) & 0xFFu) / 255.0; }
inline double greenOf(std::uint32_t c) { return static_cast<double>((c >> 8) & 0xFFu) / 255.0; }
inline double blueOf(std::uint32_t c) { return static_cast<double>(c & 0xFFu) / 255.0; }

// Replaces the context's current source, so a pattern set earlier no longer paints.
inline void setSourceColour(cairo_t* cr, std::uint32_t c) {
    cairo_set_source_rgba(cr, redOf(c), greenOf(c), blueOf(c), alphaOf(c));
}

// p must be a gradient; on another pattern type Cairo puts p into its error state.
inline void addColourStop(cairo_pattern_t* p, double offset, std::uint32_t c) {
    cairo_pattern_add_color_stop_rgba(p, offset, redOf(c), greenOf(c), blueOf(c), alphaOf(c));
}

} // namespace norvik
