#include "ambvst/parameter_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace ambvst {
namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// For a decimal number that does not fit a double: true when it is too large (its leading
// digit stands for a power of ten of at least 0), false when it is too small.
bool tooLarge(const char* p, const char* end) {
    if (p < end && (*p == '-' || *p == '+')) ++p;
    std::int64_t leading = 0;
    bool found = false;
    std::int64_t integerDigits = 0;
    for (; p < end && isDigit(*p); ++p) {
        if (found || *p != '0') {
            found = true;
            ++integerDigits;
        }
    }
    if (found) {
        leading = integerDigits - 1;
    } else if (p < end && *p == '.') {
        std::int64_t zeros = 0;
        for (++p; p < end && *p == '0'; ++p) ++zeros;
        leading = -(zeros + 1);
    }
    while (p < end && (isDigit(*p) || *p == '.')) ++p;
    std::int64_t exponent = 0;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        const bool negative = p < end && *p == '-';
        if (p < end && (*p == '-' || *p == '+')) ++p;
        for (; p < end && isDigit(*p); ++p) {
            if (exponent < 1000000000) exponent = exponent * 10 + (*p - '0');
        }
        if (negative) exponent = -exponent;
    }
    return leading + exponent >= 0;
}

} // namespace

std::string asciiText(const Steinberg::Vst::TChar* text) {
    std::string ascii;
    if (text == nullptr) return ascii;
    for (std::size_t i = 0; i < hostTextLength && text[i] != 0; ++i) {
        const auto c = static_cast<std::uint16_t>(text[i]);
        ascii.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    }
    return ascii;
}

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

std::optional<double> readWholeNumber(std::string_view text) {
    text = trimBlanks(text);
    const char* p = text.data();
    const char* const end = text.data() + text.size();
    // from_chars takes a minus sign only; a plus sign is strtod's too, but not before another sign.
    if (p < end && *p == '+') {
        ++p;
        if (p < end && *p == '-') return std::nullopt;
    }
    // from_chars also reads "inf" and "nan", which are no numbers to type.
    const char* first = p < end && *p == '-' ? p + 1 : p;
    if (first == end || !(isDigit(*first) || *first == '.')) return std::nullopt;
    double value = 0.0;
    const auto [next, error] = std::from_chars(p, end, value, std::chars_format::general);
    if (next != end) return std::nullopt;
    if (error == std::errc::result_out_of_range) {
        if (tooLarge(p, next)) return std::nullopt;
        value = *p == '-' ? -0.0 : 0.0;
    } else if (error != std::errc()) {
        return std::nullopt;
    }
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

bool isWhole(double value) { return std::isfinite(value) && std::floor(value) == value; }

std::string fixedDecimals(double value, int decimals) {
    // Large enough for any double in fixed notation.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc()) return {};
    return std::string(buffer, result.ptr);
}

std::string twoDecimals(double value) { return fixedDecimals(value, 2); }

void copyText(std::string_view text, Steinberg::Vst::String128 out) {
    std::size_t i = 0;
    for (; i < text.size() && i + 1 < hostTextLength; ++i) {
        out[i] = static_cast<Steinberg::Vst::TChar>(static_cast<unsigned char>(text[i]));
    }
    out[i] = 0;
}

std::array<Steinberg::Vst::TChar, hostTextLength> hostText(std::string_view text) {
    std::array<Steinberg::Vst::TChar, hostTextLength> host{};
    copyText(text, host.data());
    return host;
}

} // namespace ambvst
