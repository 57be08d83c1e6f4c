#include "norvik/editor/readout_format.h"

#include "norvik/editor/number_format.h"

#include <algorithm>
#include <cmath>

namespace norvik::paint {

std::string formatReadout(double value, int decimals) {
    if (!std::isfinite(value)) return "--";
    return formatNumber(value, std::clamp(decimals, 0, maxReadoutDecimals));
}

double readoutDb(double level) {
    const double db = level > 1e-8 ? 20.0 * std::log10(level) : silentLevelDb;
    return std::max(db, readoutFloorDb);
}

} // namespace norvik::paint
