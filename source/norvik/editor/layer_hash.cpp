#include "norvik/editor/layer_hash.h"

#include <cmath>
#include <limits>

namespace norvik {

namespace {

constexpr double resolution = 10000.0;
constexpr double twoTo63 = 9223372036854775808.0;

} // namespace

std::int64_t LayerHash::quantised(double quantity) {
    const double scaled = quantity * resolution;
    if (std::isnan(scaled) || scaled < -twoTo63) return std::numeric_limits<std::int64_t>::min();
    if (scaled >= twoTo63) return std::numeric_limits<std::int64_t>::max();
    return std::llround(scaled);
}

LayerHash& LayerHash::add(double quantity) {
    // Two's complement: a negative quantity enters as its 64-bit pattern.
    hash_ = (hash_ ^ static_cast<std::uint64_t>(quantised(quantity))) * prime;
    return *this;
}

} // namespace norvik
