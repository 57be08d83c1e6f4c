#pragma once

#include "norvik/windows/gdiplus_headers.h"

#include <string>

namespace norvik {

// UTF-16 of a panel text: up to its first NUL, malformed UTF-8 sequences replaced by
// U+FFFD, carriage returns and line feeds turned into spaces so that the text stays
// on one line.
std::wstring panelText(const std::string& utf8);

// text itself when it fits into width world units as g measures it with font and
// format; otherwise its longest beginning that fits together with a trailing
// ellipsis character (spaces before the ellipsis dropped, surrogate pairs kept
// whole), or the ellipsis alone. GDI+ under Wine ignores the ellipsis trimming of a
// string format and only cuts the text off, so the canvas shortens texts itself.
std::wstring fitWithEllipsis(Gdiplus::Graphics& g, const std::wstring& text, const Gdiplus::Font& font,
                             const Gdiplus::StringFormat& format, float width);

} // namespace norvik
