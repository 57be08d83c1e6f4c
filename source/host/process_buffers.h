#pragma once

#include "host/parameter_changes.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"

#include <cstddef>
#include <vector>

namespace norvikhost {

// Everything one process call needs, allocated once: audio buffers for every bus in the
// chosen sample size, input and output parameter changes, a process context and the
// ProcessData pointing at them all. Nothing allocates between blocks.
class ProcessBuffers {
public:
    struct Layout {
        // kSample32 or kSample64; any other value is taken as kSample32.
        Steinberg::int32 symbolicSampleSize = Steinberg::Vst::kSample32;
        // Channel count of each input and output bus.
        std::vector<Steinberg::int32> inputs{2};
        std::vector<Steinberg::int32> outputs{2};
        Steinberg::int32 maxSamples = 1024;
        Steinberg::int32 processMode = Steinberg::Vst::kRealtime;
        Steinberg::int32 maxParameters = 128;
        Steinberg::int32 maxPoints = 64;
    };

    explicit ProcessBuffers(const Layout& layout);

    ProcessBuffers(const ProcessBuffers&) = delete;
    ProcessBuffers& operator=(const ProcessBuffers&) = delete;

    // Readies the next call for numSamples frames: sets the frame count, empties the output
    // parameter changes and clears the output silence flags. The input changes and the
    // audio are left to the caller. False (nothing changed) outside 0 to maxSamples.
    bool beginBlock(Steinberg::int32 numSamples);

    Steinberg::Vst::ProcessData& data() { return processData; }
    ParameterChanges& inputChanges() { return inputParameterChanges; }
    ParameterChanges& outputChanges() { return outputParameterChanges; }
    Steinberg::Vst::ProcessContext& context() { return processContext; }
    const Layout& layout() const { return shape; }

    // A channel's samples (maxSamples of them), or nullptr for a bus or channel that does
    // not exist or the other sample size.
    Steinberg::Vst::Sample32* input32(Steinberg::int32 bus, Steinberg::int32 channel);
    Steinberg::Vst::Sample64* input64(Steinberg::int32 bus, Steinberg::int32 channel);
    Steinberg::Vst::Sample32* output32(Steinberg::int32 bus, Steinberg::int32 channel);
    Steinberg::Vst::Sample64* output64(Steinberg::int32 bus, Steinberg::int32 channel);

    // Sets every sample of every bus to zero.
    void clearAudio();

private:
    // Index of the channel in the pointer arrays, or -1.
    std::ptrdiff_t channelIndex(bool output, Steinberg::int32 bus, Steinberg::int32 channel) const;

    Layout shape;
    std::vector<Steinberg::Vst::Sample32> samples32;
    std::vector<Steinberg::Vst::Sample64> samples64;
    std::vector<Steinberg::Vst::Sample32*> pointers32;
    std::vector<Steinberg::Vst::Sample64*> pointers64;
    std::vector<std::size_t> firstChannel; // per bus, inputs then outputs
    std::vector<Steinberg::Vst::AudioBusBuffers> inputBuses;
    std::vector<Steinberg::Vst::AudioBusBuffers> outputBuses;
    ParameterChanges inputParameterChanges;
    ParameterChanges outputParameterChanges;
    Steinberg::Vst::ProcessContext processContext{};
    Steinberg::Vst::ProcessData processData{};
};

} // namespace norvikhost
