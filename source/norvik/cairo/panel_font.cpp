/*
 * Walks a fixed preference list against the families of Pango's default Cairo font map and keeps
 * the first match for the life of the process.
 */
#include "norvik/cairo/panel_font.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <array>
#include <cctype>

namespace norvik {

namespace {

// Different lengths compare unequal without reading past either end. The casts matter because
// tolower is undefined for negative char values other than EOF.
bool sameFamily(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

std::vector<std::string> installedFamilies() {
    PangoFontFamily** families = nullptr;
    int count = 0;
    pango_font_map_list_families(pango_cairo_font_map_get_default(), &families, &count);
    std::vector<std::string> names;
    // The names are copied because only the array is ours to free; the family objects belong to
    // the font map.
    for (int i = 0; i < count; ++i) names.emplace_back(pango_font_family_get_name(families[i]));
    g_free(families);
    return names;
}

} // namespace

std::optional<PanelFont> choosePanelFont(const std::vector<std::string>& installed) {
    // fontconfig files DejaVu Sans Condensed under the family "DejaVu Sans"; the
    // condensed stretch selects that face.
    static const std::array<PanelFont, 3> preferred = {{
        {"Bahnschrift", PANGO_STRETCH_NORMAL},
        {"Roboto Condensed", PANGO_STRETCH_NORMAL},
        {"DejaVu Sans", PANGO_STRETCH_CONDENSED},
    }};
    // Preference decides, not the order of installation: {"DejaVu Sans", "roboto condensed"}
    // yields Roboto Condensed.
    for (const PanelFont& font : preferred) {
        const bool present = std::any_of(installed.begin(), installed.end(),
                                         [&](const std::string& name) { return sameFamily(name, font.family); });
        if (present) return font;
    }
    return std::nullopt;
}

const std::optional<PanelFont>& panelFont() {
    // Fonts installed after the first call are not noticed.
    static const std::optional<PanelFont> chosen = choosePanelFont(installedFamilies());
    return chosen;
}

} // namespace norvik
