#pragma once

// Readings of the model that more than one panel renderer shows: the selected EQ bank,
// the oversampling factor the signal path really runs at, the UI scale step and the
// legacy raw values. Internal to the editor layer.

#include "ambrel/parameters.h"

#include <array>
#include <cstdint>

namespace norvik {

class Surface;

inline constexpr std::array<int, 3> oversamplingFactors = {1, 2, 4};
inline constexpr std::array<int, 5> uiScalePercents = {75, 100, 125, 150, 200};

// Bank "EQ channel" selects: 0 Stereo, 1 Mid, 2 Side.
int eqBank(const Surface& surface);

// Host ID of the gain of EQ band k (0 HIGH, 1 HI MID, 2 LO MID, 3 LOW) in the selected bank.
std::uint32_t bandGainId(const Surface& surface, int band);

// Index into oversamplingFactors of the factor shown: the requested choice limited by
// what the host sample rate allows (2 for a maximum factor of 4, 1 for 2, else 0).
int oversamplingChoice(const Surface& surface);

// Index into uiScalePercents of the stored "UI Scale".
int uiScaleIndex(const Surface& surface);

// Integer part of the plain "TPDF Target Bits": 0, 1, 2 for 16, 20, 24 bit.
int tpdfTargetIndex(const Surface& surface);

// Raw legacy value of a parameter as the panel shows it. A stored value that is not
// finite reads as normalised 0 instead of reaching the legacy conversion, which
// rejects it by throwing.
int legacyRaw(const Surface& surface, ambrel::Parameter parameter);

} // namespace norvik
