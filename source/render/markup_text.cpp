#include "render/markup_text.h"

#include <cstdint>

namespace norvikrender {

namespace {

constexpr const char* replacement = "\xEF\xBF\xBD"; // U+FFFD

// The length of the well-formed UTF-8 sequence at text[at] (RFC 3629: no overlong forms,
// no surrogates, nothing above U+10FFFF), or 0.
std::size_t sequenceLength(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(at);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    std::uint8_t low = 0x80, high = 0xBF; // the allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (at + length > text.size())
        return 0;
    if (byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF)
            return 0;
    // U+FFFE and U+FFFF are not XML characters either.
    if (length == 3 && lead == 0xEF && byte(at + 1) == 0xBF && byte(at + 2) >= 0xBE)
        return 0;
    return length;
}

} // namespace

std::string markupText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const char c = text[at];
        switch (c) {
        case '&': out += "&amp;"; ++at; continue;
        case '<': out += "&lt;"; ++at; continue;
        case '>': out += "&gt;"; ++at; continue;
        case '"': out += "&quot;"; ++at; continue;
        case '\'': out += "&#39;"; ++at; continue;
        default: break;
        }
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte < 0x20 && c != '\t' && c != '\n' && c != '\r') {
            out += replacement;
            ++at;
            continue;
        }
        const std::size_t length = sequenceLength(text, at);
        if (length == 0) {
            out += replacement;
            ++at;
            continue;
        }
        out.append(text.substr(at, length));
        at += length;
    }
    return out;
}

std::string fileLink(std::string_view fileName) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string link;
    for (const char c : fileName) {
        const auto byte = static_cast<std::uint8_t>(c);
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            link.push_back(c);
        } else {
            link.push_back('%');
            link.push_back(digits[byte >> 4]);
            link.push_back(digits[byte & 15]);
        }
    }
    // With the colon encoded, no name reads as a scheme ("c:x.html", "javascript:...").
    return link;
}

} // namespace norvikrender
