#pragma once

#include <array>
#include <cstdint>

namespace ambrel {

// The ten legacy raw parameters; the values are both array indices and host IDs.
enum class Parameter : unsigned {
    threshold = 0,
    secondThreshold = 1,
    release = 2,
    inputLeft = 3,
    inputRight = 4,
    inputGang = 5,
    outputCeiling = 6,
    hardSoft = 7,
    dither = 8,
    legacySelector = 9,
};

inline constexpr int parameterCount = 10;

// One row of the legacy table: plain integer range, default and mapping flag
// (1 = logarithmic, 0 = linear).
struct ParameterInfo {
    std::int32_t minimum;
    std::int32_t maximum;
    std::int32_t defaultValue;
    std::int32_t logarithmic;
};

using RawParameters = std::array<int, parameterCount>;

constexpr std::size_t index(Parameter p) { return static_cast<std::size_t>(p); }

// Pointer to the constant ten-row table, indexed by Parameter.
const ParameterInfo* parameterInfo();

// Host-visible titles of the legacy parameters, indexed by Parameter.
const char* parameterTitle(Parameter p);

// Host step count of a legacy parameter (0 = continuous).
int parameterStepCount(Parameter p);

// The default raw parameter set.
RawParameters defaultRawParameters();

// Raw integer to the host's normalised value, rounded to single precision.
// Throws std::out_of_range("parameter ID") for an ID of 10 or more.
double toNormalized(Parameter p, int raw);

// The normalised value that fromNormalized maps back to exactly raw (clamped to the range
// first): toNormalized's value where it survives the round trip, otherwise the nearest
// single-precision value beside it that does (toNormalized's rounding to single precision
// can land just below a step, which the truncation then reads as the step beneath). Every
// normalised value the plug-in hands to a host or to its processor for a raw step comes
// from here; toNormalized keeps its legacy values. Throws std::out_of_range("parameter ID")
// for an ID of 10 or more.
double exactNormalized(Parameter p, int raw);

// Host's normalised value to the raw integer (truncating, see the .cpp).
// Throws std::invalid_argument("nonfinite normalized value") first, then
// std::out_of_range("parameter ID").
int fromNormalized(Parameter p, double normalized);

} // namespace ambrel
