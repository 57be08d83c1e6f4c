#pragma once

#include "ambrel/parameters.h"
#include "norvik/dsp/extras.h"
#include "norvik/dsp/mastering_eq.h"
#include "norvik/dsp/output_monitor.h"
#include "norvik/dsp/oversampled_dynamics.h"
#include "norvik/dsp/tpdf.h"

#include "public.sdk/source/vst/utility/dataexchange.h"
#include "public.sdk/source/vst/vstaudioeffect.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace ambvst {

// The plug-in's audio component. It owns the whole signal chain (EQ banks, the three
// oversampled limiter paths, TPDF dither, metering) and the parameter state the host sets
// through automation and state streams.
//
// Threads: the host's control thread calls the set-up functions, setState and getState;
// the audio thread calls only process. The two meet in a sequence lock (stateSequence)
// that hands a restored state to the audio thread without locks or allocation.
class Processor : public Steinberg::Vst::AudioEffect {
public:
    Processor();
    ~Processor() override;

    // The factory's create function: a new processor seen through IAudioProcessor,
    // holding one reference for the caller. The context is ignored.
    static Steinberg::FUnknown* create(void* context);

    Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
    Steinberg::tresult PLUGIN_API connect(Steinberg::Vst::IConnectionPoint* other) override;
    Steinberg::tresult PLUGIN_API disconnect(Steinberg::Vst::IConnectionPoint* other) override;
    Steinberg::tresult PLUGIN_API notify(Steinberg::Vst::IMessage* message) override;
    Steinberg::tresult PLUGIN_API setActive(Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream* state) override;
    Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream* state) override;
    Steinberg::tresult PLUGIN_API setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs,
                                                     Steinberg::int32 numIns,
                                                     Steinberg::Vst::SpeakerArrangement* outputs,
                                                     Steinberg::int32 numOuts) override;
    Steinberg::tresult PLUGIN_API canProcessSampleSize(Steinberg::int32 symbolicSampleSize) override;
    Steinberg::uint32 PLUGIN_API getLatencySamples() override;
    Steinberg::tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
    Steinberg::tresult PLUGIN_API setProcessing(Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) override;
    Steinberg::uint32 PLUGIN_API getTailSamples() override;

    // The largest segment the chain processes at once; every buffer is sized for it.
    static constexpr std::uint32_t maximumSegment = 8192;

private:
    // Pushes the EQ extras into both EQ banks; sets eqTail once any band gain is not 0 dB.
    void updateEq(bool immediate);
    // The factor "Dynamics oversampling" asks for, limited by the sample rate. When the
    // rate does not allow the request, value is replaced by the one naming the factor used.
    std::uint32_t resolveFactor(double& value) const;
    // Resolution for a new rate or a restart, on the control thread while no audio runs:
    // of the audio state's value, which gives the factor returned, and, on its own, of the
    // stored value, which may belong to a newer state that the audio thread has yet to
    // take over and must not be replaced by the audio state's.
    std::uint32_t resolveFactors();

    // Audio thread.
    void eventsAt(Steinberg::Vst::IParameterChanges* changes, Steinberg::int32 position, bool lastOnly);
    Steinberg::int32 nextEvent(Steinberg::Vst::IParameterChanges* changes, Steinberg::int32 position,
                               Steinberg::int32 end) const;
    void apply(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value);
    void applyFactor(std::uint32_t factor);
    void acceptPendingState();
    // One segment through the whole chain: in block passes (processor_segment.cpp), or
    // frame by frame at the reference level (processor_segment_reference.cpp).
    void segment(Steinberg::Vst::ProcessData& data, Steinberg::int32 start, Steinberg::int32 count);
    void segmentReference(Steinberg::Vst::ProcessData& data, Steinberg::int32 start, Steinberg::int32 count);
    // The segment's output frames [first, first + count) to the output monitor, with a
    // telemetry record at every window they complete.
    void meterOutput(const Steinberg::Vst::AudioBusBuffers& output, bool wide, Steinberg::int32 first,
                     Steinberg::int32 count);
    void sendTelemetry();
    void writeOutputParameters(Steinberg::Vst::ProcessData& data);
    // Gain reduction in dB of one path's smallest gain; 0 while bypassed.
    float attenuation(std::uint32_t factor) const;
    bool tpdfActive() const;

    norvik::OversampledDynamics dynamics;
    norvik::MasteringEq stereoEq;
    norvik::MasteringEq midSideEq;
    norvik::Tpdf tpdf;
    norvik::OutputMonitor monitor;
    Steinberg::Vst::DataExchangeHandler dataExchange;
    std::atomic<bool> eqTail{false};
    norvik::Extras extras;
    std::array<std::atomic<double>, norvik::extraCount> stateExtras;
    std::array<std::atomic<double>, norvik::extraCount> pendingExtras;
    ambrel::RawParameters raw;
    std::array<std::atomic<std::int32_t>, ambrel::parameterCount> stateRaw;
    std::array<std::atomic<std::int32_t>, ambrel::parameterCount> pendingRaw;
    std::atomic<bool> stateBypass{false};
    std::atomic<bool> pendingBypass{false};
    std::atomic<std::uint32_t> stateSequence{0};
    std::uint32_t acceptedSequence = 0;
    bool bypass = false;
    bool prepared = false;
    std::uint32_t channels = 2;
    std::uint32_t latency = 0;
    std::uint32_t delayIndex = 0;
    std::uint32_t activeFactor = 1;
    std::uint32_t targetFactor = 1;
    std::uint32_t fadeFactor = 1;
    std::uint32_t fadeRemaining = 0;
    std::uint32_t fadeLength = 0;
    double msBlend = 0.0;
    double msBlendTarget = 0.0;
    std::vector<float> work;
    std::vector<float> dry;
    std::vector<float> stereoBuffer;
    std::vector<float> midSideBuffer;
    std::vector<float> eqLanes;  // the block passes' EQ input and output: left, right, mid, side
    std::vector<float> delayLine;
    std::array<std::vector<float>, 3> pathOutput;
};

} // namespace ambvst
