#pragma once

#include <limits>

namespace ambrel {

// The legacy law computes its attack coefficients and the envelope step with a
// 64-bit significand. A toolchain whose long double is plain double (MSVC) would
// silently produce different coefficients, so it must not build this code.
using Extended = long double;
static_assert(std::numeric_limits<Extended>::digits >= 64,
              "long double must carry at least a 64-bit significand (80-bit extended)");

} // namespace ambrel
