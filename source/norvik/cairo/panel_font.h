#pragma once

#include <pango/pango.h>

#include <optional>
#include <string>
#include <vector>

namespace norvik {

// The face the panel's text is set in.
struct PanelFont {
    std::string family;
    PangoStretch stretch = PANGO_STRETCH_NORMAL;

    bool operator==(const PanelFont&) const = default;
};

// The panel is designed for "Bahnschrift", which Linux machines rarely have. When it
// is missing we take the closest condensed sans-serif faces Debian packages provide:
// Roboto Condensed (fonts-roboto-unhinted) has the same narrow, technical look and
// comes first; DejaVu Sans in its condensed width (fonts-dejavu-core) is the second
// choice, being wider and rounder. Family names compare without regard to case, as
// fontconfig does. With none of them installed the result is empty and text is not
// drawn at all, as on a system without the panel font, rather than falling back to
// an arbitrary face whose widths the layout was never checked against.
std::optional<PanelFont> choosePanelFont(const std::vector<std::string>& installedFamilies);

// choosePanelFont over the families of Pango's default font map, decided once per process.
const std::optional<PanelFont>& panelFont();

} // namespace norvik
