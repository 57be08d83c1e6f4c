// Base class of an audio effect component: a Component that is also the audio processor.
#pragma once

#include "public.sdk/source/vst/utility/processcontextrequirements.h"
#include "public.sdk/source/vst/vstbus.h"
#include "public.sdk/source/vst/vstcomponent.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"

namespace Steinberg {
namespace Vst {

class AudioEffect : public Component, public IAudioProcessor, public IProcessContextRequirements
{
public:
    // The stored set-up starts at 44100 Hz, 1024 samples per block, 32-bit, real time.
    AudioEffect ();

    // Adds a bus and returns it; the component keeps the only reference.
    AudioBus* addAudioInput (const TChar* name, SpeakerArrangement arr, BusType busType = kMain,
                             int32 flags = BusInfo::kDefaultActive);
    AudioBus* addAudioOutput (const TChar* name, SpeakerArrangement arr, BusType busType = kMain,
                              int32 flags = BusInfo::kDefaultActive);
    EventBus* addEventInput (const TChar* name, int32 channels = 16, BusType busType = kMain,
                             int32 flags = BusInfo::kDefaultActive);
    EventBus* addEventOutput (const TChar* name, int32 channels = 16, BusType busType = kMain,
                              int32 flags = BusInfo::kDefaultActive);

    // The bus at index, or nullptr when there is none.
    AudioBus* getAudioInput (int32 index);
    AudioBus* getAudioOutput (int32 index);
    EventBus* getEventInput (int32 index);
    EventBus* getEventOutput (int32 index);

    //--- IAudioProcessor
    tresult PLUGIN_API setBusArrangements (SpeakerArrangement* inputs, int32 numIns,
                                           SpeakerArrangement* outputs, int32 numOuts) SMTG_OVERRIDE;
    tresult PLUGIN_API getBusArrangement (BusDirection dir, int32 busIndex,
                                          SpeakerArrangement& arr) SMTG_OVERRIDE;
    tresult PLUGIN_API canProcessSampleSize (int32 symbolicSampleSize) SMTG_OVERRIDE;
    uint32 PLUGIN_API getLatencySamples () SMTG_OVERRIDE { return 0; }
    tresult PLUGIN_API setupProcessing (ProcessSetup& setup) SMTG_OVERRIDE;
    tresult PLUGIN_API setProcessing (TBool state) SMTG_OVERRIDE;
    tresult PLUGIN_API process (ProcessData& data) SMTG_OVERRIDE;
    uint32 PLUGIN_API getTailSamples () SMTG_OVERRIDE { return kNoTail; }

    //--- IProcessContextRequirements
    uint32 PLUGIN_API getProcessContextRequirements () SMTG_OVERRIDE;

    OBJ_METHODS (AudioEffect, Component)
    DEFINE_INTERFACES
        DEF_INTERFACE (IAudioProcessor)
        DEF_INTERFACE (IProcessContextRequirements)
    END_DEFINE_INTERFACES (Component)
    REFCOUNT_METHODS (Component)

protected:
    ProcessSetup processSetup;
    ProcessContextRequirements processContextRequirements;
};

} // namespace Vst
} // namespace Steinberg
