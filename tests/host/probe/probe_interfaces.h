#pragma once

// What the probe module and the host tests share: class identifiers, parameter identifiers,
// the data exchange payload, and two interfaces through which tests look inside the module.

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/vst/vsttypes.h"

namespace norvik::probe {

inline const Steinberg::FUID processorId(0x6E707230, 0x726F6365, 0x73736F72, 0x00000001);
inline const Steinberg::FUID controllerId(0x6E707230, 0x636F6E74, 0x726F6C6C, 0x00000002);
inline const Steinberg::FUID moduleStateId(0x6E707230, 0x6D6F6475, 0x6C650000, 0x00000003);

// The gain the processor applies (normalised 0 to 1, used as a factor) and the read-only
// parameter it reports the number of processed blocks in.
constexpr Steinberg::Vst::ParamID gainId = 1;
constexpr Steinberg::Vst::ParamID blockCountId = 2;

constexpr Steinberg::uint32 exchangeContext = 0x50524F42;
constexpr Steinberg::uint32 exchangeBlocks = 3;

// One data exchange block: the processor's block number and its first output sample.
struct Report {
    Steinberg::uint32 sequence;
    float firstSample;
};

// Module-wide facts, from the module's own point of view.
class IModuleState : public Steinberg::FUnknown {
public:
    // How often the module initialisers and terminators have run.
    virtual Steinberg::int32 PLUGIN_API initCount() = 0;
    virtual Steinberg::int32 PLUGIN_API termCount() = 0;
    // The module handle the entry code stored.
    virtual void* PLUGIN_API platformHandle() = 0;
    // The module folder the entry code stored (empty where there is none).
    virtual Steinberg::tresult PLUGIN_API moduleFolder(Steinberg::Vst::String128 folder) = 0;
    // The factory the module keeps (gPluginFactory).
    virtual void* PLUGIN_API moduleFactory() = 0;

    static const Steinberg::FUID iid;
};
DECLARE_CLASS_IID(IModuleState, 0x6E707230, 0x49535441, 0x54450000, 0x00000010)

// What the probe's controller has seen.
class IReceiverState : public Steinberg::FUnknown {
public:
    virtual Steinberg::int32 PLUGIN_API queuesOpened() = 0;
    virtual Steinberg::int32 PLUGIN_API queuesClosed() = 0;
    virtual Steinberg::int32 PLUGIN_API blocksReceived() = 0;
    virtual Steinberg::uint32 PLUGIN_API lastBlockSize() = 0;
    virtual Report PLUGIN_API lastReport() = 0;
    virtual Steinberg::uint32 PLUGIN_API lastUserContext() = 0;
    // The gain the controller read from the component's state.
    virtual double PLUGIN_API componentGain() = 0;

    static const Steinberg::FUID iid;
};
DECLARE_CLASS_IID(IReceiverState, 0x6E707230, 0x52454356, 0x53544154, 0x00000011)

} // namespace norvik::probe
