/*
 * Draws one line of text by repairing the bytes, configuring a fresh Pango layout, measuring it
 * and showing it. All of this sits between a save and a restore, so the clip, transform and source
 * set here do not reach the caller.
 */
#include "norvik/cairo/cairo_text.h"

#include "norvik/cairo/cairo_handles.h"
#include "norvik/editor/canvas.h"

#include <pango/pangocairo.h>

#include <cstring>
#include <memory>

namespace norvik {

namespace {

struct GObjectRelease {
    void operator()(void* object) const { g_object_unref(object); }
};
struct GFreeRelease {
    void operator()(char* text) const { g_free(text); }
};

PangoAlignment pangoAlignment(int align) {
    switch (align) {
    case alignCentre: return PANGO_ALIGN_CENTER;
    case alignRight: return PANGO_ALIGN_RIGHT;
    default: return PANGO_ALIGN_LEFT;
    }
}

} // namespace

void drawTextLine(cairo_t* cr, const PangoFontDescription* font, const std::string& utf8, double x, double y,
                  double w, double h, std::uint32_t colour, int align) {
    // The scan is bounded by size. The repaired copy ends in a NUL, which is why the layout can
    // take it with length -1.
    const std::size_t length = strnlen(utf8.data(), utf8.size());
    const std::unique_ptr<char, GFreeRelease> valid(g_utf8_make_valid(utf8.data(), static_cast<gssize>(length)));

    cairo_save(cr);
    cairo_identity_matrix(cr);
    // The path is not part of the saved state: one left by the caller would join the clip, and it
    // stays discarded after the restore.
    cairo_new_path(cr);
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);

    const std::unique_ptr<PangoLayout, GObjectRelease> layout(pango_cairo_create_layout(cr));
    pango_layout_set_font_description(layout.get(), font);
    pango_layout_set_single_paragraph_mode(layout.get(), TRUE);
    pango_layout_set_width(layout.get(), pango_units_from_double(w));
    pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_END);
    pango_layout_set_alignment(layout.get(), pangoAlignment(align));
    pango_layout_set_text(layout.get(), valid.get(), -1);

    PangoRectangle logical;
    pango_layout_get_extents(layout.get(), nullptr, &logical);
    const double lineHeight = pango_units_to_double(logical.height);
    // A 20-high line in a 40-high box starts 10 below y. A line taller than the box gets a
    // negative offset and loses equal parts at top and bottom.
    cairo_move_to(cr, x, y + (h - lineHeight) / 2.0);
    setSourceColour(cr, colour);
    pango_cairo_show_layout(cr, layout.get());
    cairo_restore(cr);
}

} // namespace norvik
