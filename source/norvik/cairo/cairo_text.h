#pragma once

#include <cairo.h>
#include <pango/pango.h>

#include <cstdint>
#include <string>

namespace norvik {

// Sets utf8 on one line inside the device rectangle (x, y, w, h) of cr: never
// wrapped, vertically centred, ended with an ellipsis when too wide, aligned left (0),
// centred (1) or right (2; any other value is left), and clipped to the rectangle.
// The string ends at its first NUL byte; malformed UTF-8 is shown with replacement
// characters. cr's transform is not used.
void drawTextLine(cairo_t* cr, const PangoFontDescription* font, const std::string& utf8, double x, double y,
                  double w, double h, std::uint32_t colour, int align);

} // namespace norvik
