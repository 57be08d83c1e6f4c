// The processor's state stream as a host hands it back from a project or preset:
// Processor::setState. A refused stream changes nothing getState reports. An accepted one
// is reported back by getState at once, in the canonical form that a new processor reads
// to the same state, that reads back to itself, and that the audio thread takes over for
// processing without writing anything back.
#include "support/fuzz_check.h"
#include "support/plugin_objects.h"

#include "ambvst/state_stream.h"
#include "host/process_buffers.h"

#include <cmath>

namespace {

using namespace Steinberg;
using norvikfuzz::Bytes;

constexpr int32 blockFrames = 64;

struct Decoded {
    ambrel::RawParameters raw{};
    bool bypass = false;
    norvik::Extras extras{};
    bool operator==(const Decoded&) const = default;
};

Decoded decoded(const Bytes& state) {
    Decoded d;
    FUZZ_CHECK(ambvst::readFull(norvikfuzz::readStream(state), d.raw, d.bypass, d.extras));
    return d;
}

// One block of a loud stereo signal, the first after set-up: the audio thread takes over
// the state here.
void processOneBlock(ambvst::Processor& processor) {
    Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, blockFrames, 44100.0};
    FUZZ_CHECK(processor.setupProcessing(setup) == kResultOk);
    FUZZ_CHECK(processor.setActive(true) == kResultOk);
    FUZZ_CHECK(processor.setProcessing(true) == kResultOk);
    norvikhost::ProcessBuffers::Layout layout;
    layout.maxSamples = blockFrames;
    norvikhost::ProcessBuffers buffers(layout);
    FUZZ_CHECK(buffers.beginBlock(blockFrames));
    for (int32 c = 0; c < 2; ++c) {
        Vst::Sample32* in = buffers.input32(0, c);
        for (int32 i = 0; i < blockFrames; ++i)
            in[i] = static_cast<float>(0.95 * std::sin(0.3 * i + c));
    }
    FUZZ_CHECK(processor.process(buffers.data()) == kResultOk);
    for (int32 c = 0; c < 2; ++c) {
        const Vst::Sample32* out = buffers.output32(0, c);
        for (int32 i = 0; i < blockFrames; ++i)
            FUZZ_CHECK(std::isfinite(out[i]));
    }
    auto& meters = buffers.outputChanges();
    for (int32 q = 0; q < meters.getParameterCount(); ++q) {
        Vst::IParamValueQueue* queue = meters.getParameterData(q);
        for (int32 p = 0; p < queue->getPointCount(); ++p) {
            int32 offset = 0;
            Vst::ParamValue value = 0;
            FUZZ_CHECK(queue->getPoint(p, offset, value) == kResultOk);
            FUZZ_CHECK(value >= 0.0 && value <= 1.0);
        }
    }
    FUZZ_CHECK(processor.setProcessing(false) == kResultOk);
    FUZZ_CHECK(processor.setActive(false) == kResultOk);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto processor = norvikfuzz::newProcessor();
    FUZZ_CHECK(processor->setState(norvikfuzz::readStream(norvikfuzz::distinctProcessorState())) == kResultOk);
    const Bytes before = norvikfuzz::stateOf(*processor);

    const tresult result = processor->setState(norvikfuzz::readStream(data, size));
    const Bytes after = norvikfuzz::stateOf(*processor);
    if (result != kResultOk) {
        FUZZ_CHECK(result == kResultFalse);
        FUZZ_CHECK(after == before);
        return 0;
    }

    // Reported at once, as read: compact record alone exactly when every extra is at its
    // default. At 44100 Hz every oversampling factor is allowed, so nothing is resolved away.
    const Bytes input(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size);
    const Decoded state = decoded(input);
    FUZZ_CHECK(decoded(after) == state);
    const bool defaults = state.extras == norvik::defaultExtras();
    FUZZ_CHECK(after.size() == static_cast<std::size_t>(defaults ? ambvst::compactStateBytes
                                                                 : ambvst::compactStateBytes + ambvst::extensionBytes));

    // The canonical form reads to the same state in a new processor and back to itself.
    auto other = norvikfuzz::newProcessor();
    FUZZ_CHECK(other->setState(norvikfuzz::readStream(after)) == kResultOk);
    FUZZ_CHECK(norvikfuzz::stateOf(*other) == after);

    // The audio thread takes the state over and writes nothing back.
    processOneBlock(*processor);
    FUZZ_CHECK(norvikfuzz::stateOf(*processor) == after);

    // At 192000 Hz a 4x request is stored as the 2x the rate allows; everything else as read,
    // and the stored form reads back to itself.
    auto fast = norvikfuzz::newProcessor();
    Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, blockFrames, 192000.0};
    FUZZ_CHECK(fast->setupProcessing(setup) == kResultOk);
    FUZZ_CHECK(fast->setState(norvikfuzz::readStream(data, size)) == kResultOk);
    const Bytes stored = norvikfuzz::stateOf(*fast);
    Decoded resolved = decoded(stored);
    const double oversampling = resolved.extras[norvik::extra::dynamicsOversampling];
    FUZZ_CHECK(norvik::plain(norvik::extra::dynamicsOversampling, oversampling) < 2.0);
    resolved.extras[norvik::extra::dynamicsOversampling] = state.extras[norvik::extra::dynamicsOversampling];
    FUZZ_CHECK(resolved == state);
    FUZZ_CHECK(fast->setState(norvikfuzz::readStream(stored)) == kResultOk);
    FUZZ_CHECK(norvikfuzz::stateOf(*fast) == stored);
    return 0;
}
