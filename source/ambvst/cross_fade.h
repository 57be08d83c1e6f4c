#pragma once

#include <algorithm>

namespace ambvst {

// One sample of the factor cross-fade. Exactly, a * (1 - u) + b * u lies between a and b;
// in single precision the roundings of the two products and their sum can step an ulp
// beyond, which with both paths held at the output ceiling would put the sample over it.
// The result is therefore kept within its two ends.
inline float crossFade(float a, float b, float u) {
    const float y = a * (1.0f - u) + b * u;
    return std::clamp(y, std::min(a, b), std::max(a, b));
}

// The mid/side bank's output is turned back into left and right with this factor.
inline constexpr double sqrtHalf = 0.7071067811865476;

} // namespace ambvst
