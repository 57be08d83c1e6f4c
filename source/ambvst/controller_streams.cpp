// The controller's three stream calls: the processor state it mirrors and its own
// snapshot stream.
#include "ambvst/controller.h"

#include "ambvst/controller_state.h"
#include "ambvst/plugin_ids.h"
#include "ambvst/state_stream.h"

namespace ambvst {

using namespace Steinberg;
using namespace Steinberg::Vst;

tresult PLUGIN_API Controller::setComponentState(IBStream* state) {
    ambrel::RawParameters raw{};
    bool bypass = false;
    norvik::Extras extras{};
    if (!readFull(state, raw, bypass, extras)) return kResultFalse;
    // The mirror holds values that the legacy conversion reads as the stored raw steps: the
    // host may send them back to the processor (on every project restore), and a value one
    // float short of its step would lower the setting each time.
    for (int p = 0; p < ambrel::parameterCount; ++p) {
        const auto which = static_cast<ambrel::Parameter>(p);
        setParamNormalized(static_cast<ParamID>(p), ambrel::exactNormalized(which, raw[ambrel::index(which)]));
    }
    setParamNormalized(bypassId, bypass ? 1.0 : 0.0);
    for (std::size_t i = 0; i < extras.size(); ++i) setParamNormalized(norvik::extraIds[i], extras[i]);
    return kResultOk;
}

tresult PLUGIN_API Controller::getState(IBStream* state) {
    if (state == nullptr) return kInvalidArgument;
    snapshots[static_cast<std::size_t>(currentSlot)] = currentSnapshot();
    return writeSnapshots(state, snapshots, currentSlot) ? kResultOk : kResultFalse;
}

tresult PLUGIN_API Controller::setState(IBStream* state) {
    return readSnapshots(state, snapshots, currentSlot);
}

} // namespace ambvst
