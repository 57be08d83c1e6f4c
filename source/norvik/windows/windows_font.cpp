#include "norvik/windows/windows_font.h"

#include <cmath>

namespace norvik {

namespace {

// The name of GDI+'s generic sans-serif family, empty when the system has none. The
// family object itself is not kept: GDI+ may be shut down and started again while
// this process lives, and an object from an earlier session must not be reused.
std::wstring genericSansSerifName() {
    Gdiplus::GpFontFamily* generic = nullptr;
    if (Gdiplus::DllExports::GdipGetGenericFontFamilySansSerif(&generic) != Gdiplus::Ok || generic == nullptr) return {};
    WCHAR name[LF_FACESIZE] = {};
    const bool named = Gdiplus::DllExports::GdipGetFamilyName(generic, name, LANG_NEUTRAL) == Gdiplus::Ok;
    Gdiplus::DllExports::GdipDeleteFontFamily(generic);
    return named ? std::wstring(name) : std::wstring();
}

std::unique_ptr<Gdiplus::Font> createFont(const wchar_t* familyName, float emSize, bool bold) {
    const Gdiplus::FontFamily family(familyName);
    if (!family.IsAvailable() || family.GetLastStatus() != Gdiplus::Ok) return nullptr;
    std::unique_ptr<Gdiplus::Font> font(
        new Gdiplus::Font(&family, emSize, bold ? Gdiplus::FontStyleBold : Gdiplus::FontStyleRegular, Gdiplus::UnitPixel));
    if (!font->IsAvailable() || font->GetLastStatus() != Gdiplus::Ok) return nullptr;
    return font;
}

} // namespace

std::unique_ptr<Gdiplus::Font> createPanelFont(float emSize, bool bold, const wchar_t* family) {
    if (!std::isfinite(emSize) || emSize <= 0.0f) return nullptr;
    if (family != nullptr && family[0] != L'\0') {
        if (auto font = createFont(family, emSize, bold)) return font;
    }
    const std::wstring generic = genericSansSerifName();
    if (generic.empty()) return nullptr;
    return createFont(generic.c_str(), emSize, bold);
}

std::wstring fontFamilyName(const Gdiplus::Font* font) {
    if (font == nullptr) return {};
    Gdiplus::FontFamily family;
    WCHAR name[LF_FACESIZE] = {};
    if (font->GetFamily(&family) != Gdiplus::Ok || family.GetFamilyName(name) != Gdiplus::Ok) return {};
    return name;
}

} // namespace norvik
