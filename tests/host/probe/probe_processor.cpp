#include "probe/probe_processor.h"

#include "probe/probe_interfaces.h"

#include "base/source/fstreamer.h"
#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace norvik::probe {

using namespace Steinberg;
using namespace Steinberg::Vst;

ProbeProcessor::ProbeProcessor()
    : dataExchange(this, [](DataExchangeHandler::Config& config, const ProcessSetup&) {
          config.blockSize = sizeof(Report);
          config.numBlocks = exchangeBlocks;
          config.userContextID = exchangeContext;
          return true;
      }) {
    setControllerClass(controllerId);
}

FUnknown* ProbeProcessor::create(void*) { return static_cast<IAudioProcessor*>(new ProbeProcessor); }

tresult PLUGIN_API ProbeProcessor::initialize(FUnknown* context) {
    const tresult result = AudioEffect::initialize(context);
    if (result == kResultOk) {
        addAudioInput(STR16("Input"), SpeakerArr::kStereo);
        addAudioOutput(STR16("Output"), SpeakerArr::kStereo);
    }
    return result;
}

tresult PLUGIN_API ProbeProcessor::connect(IConnectionPoint* other) {
    const tresult result = AudioEffect::connect(other);
    if (result == kResultTrue)
        dataExchange.onConnect(other, getHostContext());
    return result;
}

tresult PLUGIN_API ProbeProcessor::disconnect(IConnectionPoint* other) {
    dataExchange.onDisconnect(other);
    return AudioEffect::disconnect(other);
}

tresult PLUGIN_API ProbeProcessor::setActive(TBool state) {
    if (state)
        dataExchange.onActivate(processSetup);
    else
        dataExchange.onDeactivate();
    return AudioEffect::setActive(state);
}

tresult PLUGIN_API ProbeProcessor::setState(IBStream* state) {
    IBStreamer streamer(state, kLittleEndian);
    double value = 0;
    if (!streamer.readDouble(value) || !std::isfinite(value))
        return kResultFalse;
    gain = value;
    return kResultOk;
}

tresult PLUGIN_API ProbeProcessor::getState(IBStream* state) {
    IBStreamer streamer(state, kLittleEndian);
    return streamer.writeDouble(gain) ? kResultOk : kResultFalse;
}

tresult PLUGIN_API ProbeProcessor::canProcessSampleSize(int32 symbolicSampleSize) {
    return symbolicSampleSize == kSample32 || symbolicSampleSize == kSample64 ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API ProbeProcessor::setProcessing(TBool) { return kResultOk; }

template <typename Sample>
void ProbeProcessor::scale(ProcessData& data, Sample** in, Sample** out, int32 channels) {
    for (int32 c = 0; c < channels; ++c) {
        for (int32 i = 0; i < data.numSamples; ++i)
            out[c][i] = static_cast<Sample>(in[c][i] * gain);
    }
}

tresult PLUGIN_API ProbeProcessor::process(ProcessData& data) {
    if (IParameterChanges* changes = data.inputParameterChanges) {
        for (int32 p = 0; p < changes->getParameterCount(); ++p) {
            IParamValueQueue* queue = changes->getParameterData(p);
            int32 offset = 0;
            ParamValue value = 0;
            if (queue && queue->getParameterId() == gainId &&
                queue->getPoint(queue->getPointCount() - 1, offset, value) == kResultTrue && std::isfinite(value))
                gain = value;
        }
    }

    float first = 0;
    if (data.numSamples > 0 && data.numInputs > 0 && data.numOutputs > 0) {
        const int32 channels = std::min(data.inputs[0].numChannels, data.outputs[0].numChannels);
        if (data.symbolicSampleSize == kSample64) {
            scale(data, data.inputs[0].channelBuffers64, data.outputs[0].channelBuffers64, channels);
            first = channels > 0 ? static_cast<float>(data.outputs[0].channelBuffers64[0][0]) : 0.0f;
        } else {
            scale(data, data.inputs[0].channelBuffers32, data.outputs[0].channelBuffers32, channels);
            first = channels > 0 ? data.outputs[0].channelBuffers32[0][0] : 0.0f;
        }
        data.outputs[0].silenceFlags = 0;
    }

    ++blocks;
    if (IParameterChanges* out = data.outputParameterChanges) {
        int32 index = 0;
        int32 point = 0;
        if (IParamValueQueue* queue = out->addParameterData(blockCountId, index))
            queue->addPoint(std::max(data.numSamples - 1, 0), std::min(blocks / 1000.0, 1.0), point);
    }

    const DataExchangeBlock block = dataExchange.getCurrentOrNewBlock();
    if (block.blockID != InvalidDataExchangeBlockID && block.size >= sizeof(Report)) {
        const Report report{blocks, first};
        std::memcpy(block.data, &report, sizeof(report));
        dataExchange.sendCurrentBlock();
    }
    return kResultOk;
}

} // namespace norvik::probe
