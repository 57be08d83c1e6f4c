#pragma once

#include "public.sdk/source/vst/utility/dataexchange.h"
#include "public.sdk/source/vst/vstaudioeffect.h"

namespace norvik::probe {

// A stereo or mono effect that scales its input by the gain parameter, reports the number
// of blocks it processed as an output parameter and sends one Report per block through
// data exchange.
class ProbeProcessor : public Steinberg::Vst::AudioEffect {
public:
    ProbeProcessor();
    static Steinberg::FUnknown* create(void* context);

    Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
    Steinberg::tresult PLUGIN_API connect(Steinberg::Vst::IConnectionPoint* other) override;
    Steinberg::tresult PLUGIN_API disconnect(Steinberg::Vst::IConnectionPoint* other) override;
    Steinberg::tresult PLUGIN_API setActive(Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream* state) override;
    Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream* state) override;
    Steinberg::tresult PLUGIN_API canProcessSampleSize(Steinberg::int32 symbolicSampleSize) override;
    Steinberg::uint32 PLUGIN_API getLatencySamples() override { return 5; }
    Steinberg::tresult PLUGIN_API setProcessing(Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) override;

private:
    template <typename Sample>
    void scale(Steinberg::Vst::ProcessData& data, Sample** in, Sample** out, Steinberg::int32 channels);

    double gain = 1.0;
    Steinberg::uint32 blocks = 0;
    Steinberg::Vst::DataExchangeHandler dataExchange;
};

} // namespace norvik::probe
