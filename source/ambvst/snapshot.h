#pragma once

#include "pluginterfaces/vst/vsttypes.h"

#include <array>

namespace ambvst {

// One A/B snapshot: every setting as a normalised value. Positions 0 to 9 are the legacy
// parameters, 10 is Bypass, 11 to 65 the extras by index. The first 32 positions (up to
// the extras 0 to 20) were all that the first controller state version stored.
inline constexpr int snapshotSize = 66;
inline constexpr int snapshotBypassPosition = 10;
inline constexpr int snapshotFirstExtraPosition = 11;

using Snapshot = std::array<double, snapshotSize>;
using SnapshotSlots = std::array<Snapshot, 2>;

// Host parameter ID at a snapshot position (0 to 65).
Steinberg::Vst::ParamID snapshotParamId(int position);

} // namespace ambvst
