#pragma once

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/vst/vsttypes.h"

#include <cstdint>

namespace ambvst {

// Class identifiers of the two plug-in classes. Hosts store them in projects, so they
// never change. Functions with a local static give every unit the same object.
const Steinberg::FUID& processorId();
const Steinberg::FUID& controllerId();

// User context of the telemetry data-exchange queue; the controller accepts blocks
// only from a queue opened with this value.
inline constexpr std::uint32_t telemetryContextId = 0x4E515431u;  // "NQT1"

// The controller's message to the processor with a value of a parameter that hosts do not
// automate ("Second threshold", "Legacy selector", "UI Scale"): some hosts leave such
// parameters out of everything they pass on, edits included, and the processor must still
// hold them in the state it writes. Integer attribute: the parameter ID; float attribute:
// the normalised value.
inline constexpr const char* storedSettingMessage = "NorvikStoredSetting";
inline constexpr const char* storedSettingIdKey = "ParamID";
inline constexpr const char* storedSettingValueKey = "Value";

// Host parameter identifiers outside the legacy and extra ranges.
inline constexpr Steinberg::Vst::ParamID bypassId = 100;
inline constexpr Steinberg::Vst::ParamID inputLeftMeterId = 200;
inline constexpr Steinberg::Vst::ParamID inputRightMeterId = 201;
inline constexpr Steinberg::Vst::ParamID attenuationMeterId = 202;
inline constexpr Steinberg::Vst::ParamID outputLeftMeterId = 203;
inline constexpr Steinberg::Vst::ParamID outputRightMeterId = 204;
inline constexpr Steinberg::Vst::ParamID formatRate = 210;
inline constexpr Steinberg::Vst::ParamID formatChannels = 211;

} // namespace ambvst
