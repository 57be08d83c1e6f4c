#include "public.sdk/source/vst/vstaudioeffect.h"

#include <utility>

namespace Steinberg {
namespace Vst {

namespace {

template <typename BusT>
BusT* busAt (BusList& list, int32 index)
{
    if (index < 0 || index >= static_cast<int32> (list.size ()))
        return nullptr;
    return FCast<BusT> (list[static_cast<size_t> (index)].get ());
}

template <typename BusT, typename... Args>
BusT* appendBus (BusList& list, Args&&... args)
{
    auto* bus = new BusT (std::forward<Args> (args)...);
    list.push_back (IPtr<Vst::Bus> (bus, false));
    return bus;
}

} // namespace

AudioEffect::AudioEffect ()
{
    processSetup.processMode = kRealtime;
    processSetup.symbolicSampleSize = kSample32;
    processSetup.maxSamplesPerBlock = 1024;
    processSetup.sampleRate = 44100.0;
}

AudioBus* AudioEffect::addAudioInput (const TChar* name, SpeakerArrangement arr, BusType busType,
                                      int32 flags)
{
    return appendBus<AudioBus> (audioInputs, name, busType, flags, arr);
}

AudioBus* AudioEffect::addAudioOutput (const TChar* name, SpeakerArrangement arr, BusType busType,
                                       int32 flags)
{
    return appendBus<AudioBus> (audioOutputs, name, busType, flags, arr);
}

EventBus* AudioEffect::addEventInput (const TChar* name, int32 channels, BusType busType, int32 flags)
{
    return appendBus<EventBus> (eventInputs, name, busType, flags, channels);
}

EventBus* AudioEffect::addEventOutput (const TChar* name, int32 channels, BusType busType, int32 flags)
{
    return appendBus<EventBus> (eventOutputs, name, busType, flags, channels);
}

AudioBus* AudioEffect::getAudioInput (int32 index) { return busAt<AudioBus> (audioInputs, index); }
AudioBus* AudioEffect::getAudioOutput (int32 index) { return busAt<AudioBus> (audioOutputs, index); }
EventBus* AudioEffect::getEventInput (int32 index) { return busAt<EventBus> (eventInputs, index); }
EventBus* AudioEffect::getEventOutput (int32 index) { return busAt<EventBus> (eventOutputs, index); }

// Applies the first numIns/numOuts arrangements to the buses in order. More arrangements than
// buses is refused; a count with no array behind it is refused before anything changes.
tresult PLUGIN_API AudioEffect::setBusArrangements (SpeakerArrangement* inputs, int32 numIns,
                                                    SpeakerArrangement* outputs, int32 numOuts)
{
    if (numIns < 0 || numOuts < 0 || (numIns > 0 && !inputs) || (numOuts > 0 && !outputs))
        return kInvalidArgument;
    if (numIns > static_cast<int32> (audioInputs.size ()) ||
        numOuts > static_cast<int32> (audioOutputs.size ()))
        return kResultFalse;

    for (int32 index = 0; index < numIns; ++index)
        busAt<AudioBus> (audioInputs, index)->setArrangement (inputs[index]);
    for (int32 index = 0; index < numOuts; ++index)
        busAt<AudioBus> (audioOutputs, index)->setArrangement (outputs[index]);
    return kResultTrue;
}

tresult PLUGIN_API AudioEffect::getBusArrangement (BusDirection dir, int32 busIndex,
                                                   SpeakerArrangement& arr)
{
    BusList* list = getBusList (kAudio, dir);
    if (!list || busIndex < 0 || busIndex >= static_cast<int32> (list->size ()))
        return kInvalidArgument;
    if (auto* bus = busAt<AudioBus> (*list, busIndex))
    {
        arr = bus->getArrangement ();
        return kResultTrue;
    }
    return kResultFalse;
}

tresult PLUGIN_API AudioEffect::canProcessSampleSize (int32 symbolicSampleSize)
{
    return symbolicSampleSize == kSample32 ? kResultTrue : kResultFalse;
}

// A set-up whose sample size is refused is not stored at all, so the stored set-up always
// describes one the effect accepted.
tresult PLUGIN_API AudioEffect::setupProcessing (ProcessSetup& newSetup)
{
    if (canProcessSampleSize (newSetup.symbolicSampleSize) != kResultTrue)
        return kResultFalse;
    processSetup = newSetup;
    return kResultOk;
}

tresult PLUGIN_API AudioEffect::setProcessing (TBool /*state*/) { return kNotImplemented; }

tresult PLUGIN_API AudioEffect::process (ProcessData& /*data*/) { return kNotImplemented; }

uint32 PLUGIN_API AudioEffect::getProcessContextRequirements ()
{
    return processContextRequirements.flags;
}

} // namespace Vst
} // namespace Steinberg
