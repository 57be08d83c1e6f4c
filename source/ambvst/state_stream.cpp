#include "ambvst/state_stream.h"

#include "base/source/fstreamer.h"

#include <algorithm>
#include <cmath>

namespace ambvst {
namespace {

using Steinberg::IBStreamer;

// The record's fields are read into locals first so that a failed read stores nothing.
bool readCompact(IBStreamer& in, ambrel::RawParameters& raw, bool& bypass) {
    Steinberg::uint32 magic = 0;
    Steinberg::uint32 version = 0;
    if (!in.readInt32u(magic) || !in.readInt32u(version)) return false;
    if (magic != compactStateMagic || version != compactStateVersion) return false;
    ambrel::RawParameters values{};
    for (int i = 0; i < ambrel::parameterCount; ++i) {
        Steinberg::int32 v = 0;
        if (!in.readInt32(v)) return false;
        const ambrel::ParameterInfo& info = ambrel::parameterInfo()[i];
        values[static_cast<std::size_t>(i)] = std::clamp<int>(v, info.minimum, info.maximum);
    }
    Steinberg::int32 bypassValue = 0;
    if (!in.readInt32(bypassValue)) return false;
    raw = values;
    bypass = bypassValue != 0;
    return true;
}

} // namespace

bool writeState(Steinberg::IBStream* stream, const ambrel::RawParameters& raw, bool bypass) {
    if (stream == nullptr) return false;
    IBStreamer out(stream, kLittleEndian);
    if (!out.writeInt32u(compactStateMagic) || !out.writeInt32u(compactStateVersion)) return false;
    for (int value : raw) {
        if (!out.writeInt32(value)) return false;
    }
    return out.writeInt32(bypass ? 1 : 0);
}

bool writeExtension(Steinberg::IBStream* stream, const norvik::Extras& extras) {
    if (stream == nullptr) return false;
    IBStreamer out(stream, kLittleEndian);
    if (!out.writeInt32u(extensionMagic) || !out.writeInt32u(extensionVersion) ||
        !out.writeInt32u(static_cast<Steinberg::uint32>(norvik::extraCount))) {
        return false;
    }
    for (double value : extras) {
        if (!out.writeDouble(value)) return false;
    }
    return true;
}

bool readState(Steinberg::IBStream* stream, ambrel::RawParameters& raw, bool& bypass) {
    if (stream == nullptr) return false;
    IBStreamer in(stream, kLittleEndian);
    return readCompact(in, raw, bypass);
}

bool readFull(Steinberg::IBStream* stream, ambrel::RawParameters& raw, bool& bypass, norvik::Extras& extras) {
    if (stream == nullptr) return false;
    IBStreamer in(stream, kLittleEndian);
    ambrel::RawParameters rawValues{};
    bool bypassValue = false;
    if (!readCompact(in, rawValues, bypassValue)) return false;
    norvik::Extras extraValues = norvik::defaultExtras();

    // A state that ends after the compact record is complete: every extra at its default.
    unsigned char tag[4] = {};
    Steinberg::int32 got = 0;
    const Steinberg::tresult result = stream->read(tag, sizeof tag, &got);
    if (got != 0) {
        if (result != Steinberg::kResultOk || got != static_cast<Steinberg::int32>(sizeof tag)) return false;
        const Steinberg::uint32 magic = tag[0] | (tag[1] << 8) | (tag[2] << 16) | (static_cast<Steinberg::uint32>(tag[3]) << 24);
        if (magic != extensionMagic) return false;
        Steinberg::uint32 version = 0;
        Steinberg::uint32 count = 0;
        if (!in.readInt32u(version) || !in.readInt32u(count)) return false;
        const bool known = (version == 1 && count == extensionVersionOneCount) ||
                           (version == extensionVersion && count == static_cast<Steinberg::uint32>(norvik::extraCount));
        if (!known) return false;
        for (Steinberg::uint32 i = 0; i < count; ++i) {
            double v = 0.0;
            if (!in.readDouble(v) || !std::isfinite(v)) return false;
            extraValues[i] = std::clamp(v, 0.0, 1.0);
        }
    }
    raw = rawValues;
    bypass = bypassValue;
    extras = extraValues;
    return true;
}

} // namespace ambvst
