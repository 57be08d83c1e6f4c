#pragma once

#include "ambrel/parameters.h"
#include "norvik/dsp/extras.h"

#include "pluginterfaces/base/ibstream.h"

#include <cstdint>

namespace ambvst {

// Four-byte tags of the stored records, as little-endian 32-bit values.
inline constexpr std::uint32_t compactStateMagic = 0x33564D41u;  // "AMV3"
inline constexpr std::uint32_t extensionMagic = 0x3258514Eu;     // "NQX2"
inline constexpr std::uint32_t compactStateVersion = 1;
inline constexpr std::uint32_t extensionVersion = 2;
inline constexpr std::uint32_t extensionVersionOneCount = 21;

// Byte sizes of the processor state's two parts.
inline constexpr int compactStateBytes = 52;
inline constexpr int extensionBytes = 12 + 8 * norvik::extraCount;  // 452

// Writes the 52-byte compact record; false as soon as a write fails or the stream is absent.
bool writeState(Steinberg::IBStream* stream, const ambrel::RawParameters& raw, bool bypass);

// Writes the extension block with all 55 extras (version 2).
bool writeExtension(Steinberg::IBStream* stream, const norvik::Extras& extras);

// Reads and checks a compact record. Raw values are clamped to their ranges. The outputs
// are written only on success.
bool readState(Steinberg::IBStream* stream, ambrel::RawParameters& raw, bool& bypass);

// Reads a whole processor state: the compact record and, if present, the extension block
// (version 1 with 21 values or version 2 with 55). Extras missing from the stream take
// their defaults. Either everything is read and stored, or nothing is changed.
bool readFull(Steinberg::IBStream* stream, ambrel::RawParameters& raw, bool& bypass, norvik::Extras& extras);

} // namespace ambvst
