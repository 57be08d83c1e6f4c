#include "support/plugin_objects.h"

#include "support/fuzz_check.h"

#include "ambvst/controller_state.h"
#include "ambvst/state_stream.h"

#include "public.sdk/source/vst/hosting/hostclasses.h"

namespace norvikfuzz {

using namespace Steinberg;

namespace {

Vst::HostApplication& hostContext() {
    static Vst::HostApplication host;
    return host;
}

Bytes contents(const MemoryStream& stream) { return Bytes(stream.getData(), stream.getData() + stream.getSize()); }

} // namespace

IPtr<MemoryStream> readStream(const void* data, std::size_t size) {
    // MemoryStream only reads memory it does not own.
    static char none = 0;
    void* memory = size > 0 ? const_cast<void*>(data) : &none;
    return owned(new MemoryStream(memory, static_cast<TSize>(size)));
}

IPtr<ambvst::Processor> newProcessor() {
    auto processor = owned(new ambvst::Processor);
    FUZZ_CHECK(processor->initialize(&hostContext()) == kResultOk);
    return processor;
}

IPtr<ambvst::Controller> newController() {
    auto controller = owned(new ambvst::Controller);
    FUZZ_CHECK(controller->initialize(&hostContext()) == kResultOk);
    return controller;
}

Bytes stateOf(ambvst::Processor& processor) {
    MemoryStream out;
    FUZZ_CHECK(processor.getState(&out) == kResultOk);
    return contents(out);
}

Bytes stateOf(ambvst::Controller& controller) {
    MemoryStream out;
    FUZZ_CHECK(controller.getState(&out) == kResultOk);
    return contents(out);
}

std::vector<double> parameterValues(Vst::IEditController& controller) {
    std::vector<double> values;
    const int32 count = controller.getParameterCount();
    for (int32 i = 0; i < count; ++i) {
        Vst::ParameterInfo info{};
        FUZZ_CHECK(controller.getParameterInfo(i, info) == kResultOk);
        values.push_back(controller.getParamNormalized(info.id));
    }
    return values;
}

Bytes distinctProcessorState() {
    ambrel::RawParameters raw{};
    for (int p = 0; p < ambrel::parameterCount; ++p) {
        const ambrel::ParameterInfo& info = ambrel::parameterInfo()[p];
        const int third = info.minimum + (info.maximum - info.minimum) / 3;
        raw[static_cast<std::size_t>(p)] = third != info.defaultValue ? third : info.maximum;
    }
    norvik::Extras extras = norvik::defaultExtras();
    for (std::size_t i = 0; i < extras.size(); ++i)
        extras[i] = extras[i] < 0.5 ? 0.9 - 0.01 * static_cast<double>(i % 7) : 0.1 + 0.01 * static_cast<double>(i % 7);
    MemoryStream out;
    FUZZ_CHECK(ambvst::writeState(&out, raw, true) && ambvst::writeExtension(&out, extras));
    return contents(out);
}

Bytes distinctControllerState() {
    ambvst::SnapshotSlots slots{};
    for (std::size_t s = 0; s < slots.size(); ++s)
        for (std::size_t i = 0; i < slots[s].size(); ++i)
            slots[s][i] = 0.05 + 0.4 * static_cast<double>(s) + 0.005 * static_cast<double>(i);
    MemoryStream out;
    FUZZ_CHECK(ambvst::writeSnapshots(&out, slots, 1));
    return contents(out);
}

} // namespace norvikfuzz
