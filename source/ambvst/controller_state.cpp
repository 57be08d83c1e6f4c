#include "ambvst/controller_state.h"

#include "base/source/fstreamer.h"

#include <algorithm>
#include <cmath>

namespace ambvst {

using Steinberg::IBStreamer;
using Steinberg::int32;
using Steinberg::kInvalidArgument;
using Steinberg::kResultFalse;
using Steinberg::kResultOk;
using Steinberg::tresult;
using Steinberg::uint32;

bool writeSnapshots(Steinberg::IBStream* stream, const SnapshotSlots& slots, int32 currentSlot) {
    if (stream == nullptr) return false;
    IBStreamer out(stream, kLittleEndian);
    if (!out.writeInt32u(snapshotStateMagic) || !out.writeInt32u(snapshotStateVersion) ||
        !out.writeInt32u(static_cast<uint32>(snapshotSize)) || !out.writeInt32(currentSlot)) {
        return false;
    }
    for (const Snapshot& slot : slots) {
        for (double value : slot) {
            if (!out.writeDouble(value)) return false;
        }
    }
    return true;
}

tresult readSnapshots(Steinberg::IBStream* stream, SnapshotSlots& slots, int32& currentSlot) {
    if (stream == nullptr) return kInvalidArgument;

    // A host that never stored a controller state hands over an empty stream.
    unsigned char tag[4] = {};
    int32 got = 0;
    const tresult result = stream->read(tag, sizeof tag, &got);
    if (got == 0) return kResultOk;
    if (result != kResultOk || got != static_cast<int32>(sizeof tag)) return kResultFalse;
    const uint32 magic = tag[0] | (tag[1] << 8) | (tag[2] << 16) | (static_cast<uint32>(tag[3]) << 24);
    if (magic != snapshotStateMagic) return kResultFalse;

    IBStreamer in(stream, kLittleEndian);
    uint32 version = 0;
    if (!in.readInt32u(version)) return kResultFalse;
    uint32 count = 0;
    if (version == snapshotStateVersion) {
        if (!in.readInt32u(count) || count != static_cast<uint32>(snapshotSize)) return kResultFalse;
    } else if (version == 1) {
        count = snapshotVersionOneCount;
    } else {
        return kResultFalse;
    }

    int32 slot = 0;
    if (!in.readInt32(slot) || (slot != 0 && slot != 1)) return kResultFalse;

    SnapshotSlots values = slots;
    for (Snapshot& snapshot : values) {
        for (uint32 i = 0; i < count; ++i) {
            double v = 0.0;
            if (!in.readDouble(v) || !std::isfinite(v)) return kResultFalse;
            snapshot[i] = std::clamp(v, 0.0, 1.0);
        }
    }
    slots = values;
    currentSlot = slot;
    return kResultOk;
}

} // namespace ambvst
