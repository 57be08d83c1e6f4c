#pragma once

#include "norvik/windows/gdiplus_headers.h"

#include <memory>
#include <string>

namespace norvik {

// The face the panel's text is designed for.
inline constexpr wchar_t panelFamily[] = L"Bahnschrift";

// A font of family at an em size of emSize pixels, bold or regular. Where family is
// not installed (Windows before 10 has no "Bahnschrift", nor has Wine) the system's
// generic sans-serif family stands in: a panel whose read-outs stay blank is worse
// than one set in a plainer face. Null when neither family can be created or emSize
// is not a positive finite size. GDI+ must be running.
std::unique_ptr<Gdiplus::Font> createPanelFont(float emSize, bool bold, const wchar_t* family = panelFamily);

// The family name of font; empty for null.
std::wstring fontFamilyName(const Gdiplus::Font* font);

} // namespace norvik
