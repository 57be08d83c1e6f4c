#include "norvik/editor/number_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace norvik {

namespace {

constexpr double zeroMagnitude = 1e-5;

// True for "-0", "-0.00" and the like: a negative value that rounded to zero.
bool negativeZero(const char* text, int length) {
    if (length < 2 || text[0] != '-') {
        return false;
    }
    return std::all_of(text + 1, text + length, [](char c) { return c == '0' || c == '.'; });
}

} // namespace

void appendNumber(std::string& text, double value, int decimals) {
    if (!std::isfinite(value) || std::fabs(value) < zeroMagnitude) {
        value = 0.0;
    }
    decimals = std::max(decimals, 0);
    char buffer[numberTextCapacity];
    const int written = std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    if (written <= 0) {
        return;
    }
    const int length = std::min(written, numberTextCapacity - 1);
    const int skip = negativeZero(buffer, length) ? 1 : 0;
    text.append(buffer + skip, static_cast<std::size_t>(length - skip));
}

std::string formatNumber(double value, int decimals) {
    std::string text;
    appendNumber(text, value, decimals);
    return text;
}

} // namespace norvik
