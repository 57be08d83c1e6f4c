#include "host/process_buffers.h"

#include <algorithm>
#include <numeric>

namespace norvikhost {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

int32 totalChannels(const std::vector<int32>& buses) {
    return std::accumulate(buses.begin(), buses.end(), 0, [](int32 sum, int32 n) { return sum + std::max(n, 0); });
}

ProcessBuffers::Layout normalised(ProcessBuffers::Layout layout) {
    if (layout.symbolicSampleSize != kSample64)
        layout.symbolicSampleSize = kSample32;
    layout.maxSamples = std::max(layout.maxSamples, 0);
    for (auto* buses : {&layout.inputs, &layout.outputs}) {
        for (auto& channels : *buses)
            channels = std::max(channels, 0);
    }
    return layout;
}

} // namespace

// Channel pointers live in one array per sample size (inputs first); each bus points at
// its slice of the array of its sample size.
ProcessBuffers::ProcessBuffers(const Layout& layout)
    : shape(normalised(layout)),
      inputParameterChanges(shape.maxParameters, shape.maxPoints),
      outputParameterChanges(shape.maxParameters, shape.maxPoints) {
    const bool wide = shape.symbolicSampleSize == kSample64;
    const auto channels = static_cast<std::size_t>(totalChannels(shape.inputs) + totalChannels(shape.outputs));
    const auto frames = static_cast<std::size_t>(shape.maxSamples);
    if (wide) {
        samples64.assign(channels * frames, 0.0);
        for (std::size_t i = 0; i < channels; ++i)
            pointers64.push_back(samples64.data() + i * frames);
    } else {
        samples32.assign(channels * frames, 0.0f);
        for (std::size_t i = 0; i < channels; ++i)
            pointers32.push_back(samples32.data() + i * frames);
    }

    std::size_t next = 0;
    auto makeBuses = [&](const std::vector<int32>& counts, std::vector<AudioBusBuffers>& buses) {
        for (const int32 count : counts) {
            AudioBusBuffers bus{};
            bus.numChannels = count;
            bus.silenceFlags = 0;
            if (wide)
                bus.channelBuffers64 = pointers64.data() + next;
            else
                bus.channelBuffers32 = pointers32.data() + next;
            firstChannel.push_back(next);
            next += static_cast<std::size_t>(count);
            buses.push_back(bus);
        }
    };
    makeBuses(shape.inputs, inputBuses);
    makeBuses(shape.outputs, outputBuses);

    processContext.sampleRate = 44100.0;
    processData.processMode = shape.processMode;
    processData.symbolicSampleSize = shape.symbolicSampleSize;
    processData.numSamples = 0;
    processData.numInputs = static_cast<int32>(inputBuses.size());
    processData.numOutputs = static_cast<int32>(outputBuses.size());
    processData.inputs = inputBuses.empty() ? nullptr : inputBuses.data();
    processData.outputs = outputBuses.empty() ? nullptr : outputBuses.data();
    processData.inputParameterChanges = &inputParameterChanges;
    processData.outputParameterChanges = &outputParameterChanges;
    processData.inputEvents = nullptr;
    processData.outputEvents = nullptr;
    processData.processContext = &processContext;
}

bool ProcessBuffers::beginBlock(int32 numSamples) {
    if (numSamples < 0 || numSamples > shape.maxSamples)
        return false;
    processData.numSamples = numSamples;
    outputParameterChanges.clear();
    for (auto& bus : outputBuses)
        bus.silenceFlags = 0;
    return true;
}

std::ptrdiff_t ProcessBuffers::channelIndex(bool output, int32 bus, int32 channel) const {
    const auto& counts = output ? shape.outputs : shape.inputs;
    if (bus < 0 || bus >= static_cast<int32>(counts.size()) || channel < 0 ||
        channel >= counts[static_cast<std::size_t>(bus)])
        return -1;
    const std::size_t busIndex = static_cast<std::size_t>(bus) + (output ? shape.inputs.size() : 0);
    return static_cast<std::ptrdiff_t>(firstChannel[busIndex] + static_cast<std::size_t>(channel));
}

Sample32* ProcessBuffers::input32(int32 bus, int32 channel) {
    const auto index = channelIndex(false, bus, channel);
    return index >= 0 && !pointers32.empty() ? pointers32[static_cast<std::size_t>(index)] : nullptr;
}

Sample64* ProcessBuffers::input64(int32 bus, int32 channel) {
    const auto index = channelIndex(false, bus, channel);
    return index >= 0 && !pointers64.empty() ? pointers64[static_cast<std::size_t>(index)] : nullptr;
}

Sample32* ProcessBuffers::output32(int32 bus, int32 channel) {
    const auto index = channelIndex(true, bus, channel);
    return index >= 0 && !pointers32.empty() ? pointers32[static_cast<std::size_t>(index)] : nullptr;
}

Sample64* ProcessBuffers::output64(int32 bus, int32 channel) {
    const auto index = channelIndex(true, bus, channel);
    return index >= 0 && !pointers64.empty() ? pointers64[static_cast<std::size_t>(index)] : nullptr;
}

void ProcessBuffers::clearAudio() {
    std::fill(samples32.begin(), samples32.end(), 0.0f);
    std::fill(samples64.begin(), samples64.end(), 0.0);
}

} // namespace norvikhost
