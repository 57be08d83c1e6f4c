/*
 * Prepares text for drawing on a single line, first by converting it to UTF-16 and then by cutting
 * it to a width. The cut is a binary search over prefix lengths, in which each candidate is
 * measured with its ellipsis already attached, so the result is judged exactly as it will be
 * drawn.
 */
#include "norvik/windows/windows_text.h"

#include <algorithm>
#include <climits>

namespace norvik {

namespace {

constexpr wchar_t ellipsis = L'\u2026';

bool isHighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }

float measuredWidth(Gdiplus::Graphics& g, const std::wstring& text, const Gdiplus::Font& font,
                    const Gdiplus::StringFormat& format) {
    Gdiplus::RectF box;
    g.MeasureString(text.c_str(), static_cast<INT>(text.size()), &font, Gdiplus::PointF(0.0f, 0.0f), &format, &box);
    return box.Width;
}

// The first n units of text, without a split surrogate pair or trailing spaces, and
// the ellipsis.
std::wstring shortened(const std::wstring& text, std::size_t n) {
    std::wstring result = text.substr(0, n);
    // A cut inside a pair leaves its first half alone: with U+1F600, two units long, n = 1 gives
    // just the ellipsis.
    if (!result.empty() && isHighSurrogate(result.back())) result.pop_back();
    while (!result.empty() && result.back() == L' ') result.pop_back();
    result.push_back(ellipsis);
    return result;
}

} // namespace

std::wstring panelText(const std::string& utf8) {
    // Without a NUL, find gives npos, the largest value, and min falls back to the full size.
    const std::size_t end = std::min(utf8.find('\0'), utf8.size());
    if (end == 0 || end > static_cast<std::size_t>(INT_MAX / 2)) return {};
    const int bytes = static_cast<int>(end);
    // This first call only counts the units, so that the buffer has its exact size before the
    // second call fills it.
    const int units = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), bytes, nullptr, 0);
    if (units <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), bytes, wide.data(), units);
    std::replace_if(wide.begin(), wide.end(), [](wchar_t c) { return c == L'\r' || c == L'\n'; }, L' ');
    return wide;
}

std::wstring fitWithEllipsis(Gdiplus::Graphics& g, const std::wstring& text, const Gdiplus::Font& font,
                             const Gdiplus::StringFormat& format, float width) {
    if (measuredWidth(g, text, font, format) <= width) return text;
    // The longest beginning that fits with the ellipsis; widths grow with length.
    std::size_t fits = 0, tooLong = text.size();
    // Length tooLong is known not to fit, while fits is either measured or still 0. With 8 units,
    // 4 is tried first; if it fits, 6; if that fails, 5. Length 0 is never measured, so the lone
    // ellipsis comes back even when it is wider than width.
    while (tooLong - fits > 1) {
        const std::size_t middle = fits + (tooLong - fits) / 2;
        if (measuredWidth(g, shortened(text, middle), font, format) <= width) {
            fits = middle;
        } else {
            tooLong = middle;
        }
    }
    return shortened(text, fits);
}

} // namespace norvik
