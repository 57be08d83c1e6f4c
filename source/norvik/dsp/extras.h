#pragma once

#include <array>
#include <cstdint>

namespace norvik {

inline constexpr int extraCount = 55;

// One extra parameter: host title, plain range and default, mapping, step count.
struct ExtraSpec {
    const char* name;
    double minimum;
    double maximum;
    double defaultValue;
    bool logarithmic;
    std::int32_t steps;
};

using Extras = std::array<double, extraCount>;

// Well-known extra indices used across the chain and the editor.
namespace extra {
inline constexpr int eqEnable = 16;
inline constexpr int ditherAlgorithm = 17;
inline constexpr int tpdfTargetBits = 18;
inline constexpr int meteringMode = 19;
inline constexpr int uiScale = 20;
inline constexpr int dynamicsOversampling = 21;
inline constexpr int stereoBank = 0;
inline constexpr int midBank = 22;
inline constexpr int sideBank = 38;
inline constexpr int eqChannel = 54;
} // namespace extra

// The 55 records in extra-index order.
const std::array<ExtraSpec, extraCount>& specs();

// Host identifiers of the extras, in extra-index order.
extern const std::array<std::uint32_t, extraCount> extraIds;

// Extra index of a host identifier, or -1 when the identifier is no extra.
int extraIndex(unsigned id);

// Normalised value to plain value; non-finite input counts as 0.
double plain(unsigned index, double normalizedValue);

// Plain value to normalised value; non-finite input counts as the default.
double normalized(unsigned index, double plainValue);

// The normalised defaults of all 55 extras.
Extras defaultExtras();

} // namespace norvik
