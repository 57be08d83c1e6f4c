#pragma once

#include "ambvst/snapshot.h"

#include "pluginterfaces/base/ibstream.h"

#include <cstdint>

namespace ambvst {

// The controller's stream: both A/B snapshots and which one is current.
inline constexpr std::uint32_t snapshotStateMagic = 0x4241514Eu;  // "NQAB"
inline constexpr std::uint32_t snapshotStateVersion = 2;
// Values per slot of the first version, which has no count field.
inline constexpr std::uint32_t snapshotVersionOneCount = 32;
inline constexpr int snapshotStateBytes = 16 + 2 * 8 * snapshotSize;  // 1072

// Writes the current version: magic, version, count 66, current slot, slot A, slot B. False
// as soon as a write fails.
bool writeSnapshots(Steinberg::IBStream* stream, const SnapshotSlots& slots, Steinberg::int32 currentSlot);

// Reads a controller stream of version 1 or 2 into the slots and the current slot index.
// kResultOk when the stream is read or empty (an empty stream changes nothing);
// kInvalidArgument without a stream; kResultFalse for a foreign, unknown, truncated or
// non-finite stream, with nothing changed. Values are clamped to 0..1; a version-1 stream
// leaves positions 32 to 65 of both slots as they were.
Steinberg::tresult readSnapshots(Steinberg::IBStream* stream, SnapshotSlots& slots, Steinberg::int32& currentSlot);

} // namespace ambvst
