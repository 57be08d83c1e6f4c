#pragma once

#include <algorithm>

namespace ambvst {

// The last stage of the heard output, after the factor cross-fade and both dithers: every
// sample is held within +-ceiling. The limiter paths already clip there, so only dither
// noise added on top of a sample at the ceiling (TPDF at any factor, the legacy dither at
// 1x) and, just after the ceiling comes down, the samples the paths' alignment delays
// still hold from before ever reach beyond it; every other sample, -0 included, passes
// with its bits.
inline float clipToCeiling(float x, float ceiling) { return std::clamp(x, -ceiling, ceiling); }

} // namespace ambvst
