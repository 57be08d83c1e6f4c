#include "norvik/editor/readout_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace norvik::paint {

namespace {

// True for "-0", "-0.00" and the like: a negative value rounded to zero.
bool isNegativeZero(const char* text) {
    if (text[0] != '-') return false;
    for (const char* p = text + 1; *p != '\0'; ++p) {
        if (*p != '0' && *p != '.') return false;
    }
    return true;
}

} // namespace

std::string formatReadout(double value, int decimals) {
    if (!std::isfinite(value)) return "--";
    decimals = std::clamp(decimals, 0, maxReadoutDecimals);
    if (std::fabs(value) < 1e-5) value = 0.0;
    // Largest finite double: 309 integer digits, sign, point and the decimals.
    char text[336];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return isNegativeZero(text) ? std::string(text + 1) : std::string(text);
}

double readoutDb(double level) {
    const double db = level > 1e-8 ? 20.0 * std::log10(level) : silentLevelDb;
    return std::max(db, readoutFloorDb);
}

} // namespace norvik::paint
