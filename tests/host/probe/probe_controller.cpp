/*
 * Takes in the component's state and the data exchange blocks and records counts and last values
 * for the tests to read. Blocks reach onDataExchangeBlocksReceived directly from the host, or as
 * messages through notify, where exchangeReceiver unpacks them and calls back into this object.
 */
#include "probe/probe_controller.h"

#include "base/source/fstreamer.h"

#include <cstring>

namespace norvik::probe {

using namespace Steinberg;
using namespace Steinberg::Vst;

ProbeController::ProbeController() : exchangeReceiver(this) {}

// The class reaches FUnknown through several bases, so the cast picks one. The initial reference
// passes to the caller.
FUnknown* ProbeController::create(void*) { return static_cast<IEditController*>(new ProbeController); }

tresult PLUGIN_API ProbeController::initialize(FUnknown* context) {
    const tresult result = EditController::initialize(context);
    if (result == kResultOk) {
        parameters.addParameter(STR16("Gain"), nullptr, 0, 1.0, ParameterInfo::kCanAutomate, gainId);
        parameters.addParameter(STR16("Blocks"), nullptr, 0, 0.0, ParameterInfo::kIsReadOnly, blockCountId);
    }
    return result;
}

tresult PLUGIN_API ProbeController::setComponentState(IBStream* state) {
    IBStreamer streamer(state, kLittleEndian);
    double value = 0;
    // On a short stream gain keeps its former value.
    if (!streamer.readDouble(value))
        return kResultFalse;
    gain = value;
    return kResultOk;
}

tresult PLUGIN_API ProbeController::notify(IMessage* message) {
    // The handler looks first; a message it does not claim goes on to the base class.
    if (exchangeReceiver.onMessage(message))
        return kResultOk;
    return EditController::notify(message);
}

// The unnamed flag could request background dispatch; it keeps the caller's value.
void PLUGIN_API ProbeController::queueOpened(DataExchangeUserContextID id, uint32 size, TBool&) {
    ++opened;
    userContext = id;
    blockSize = size;
}

void PLUGIN_API ProbeController::queueClosed(DataExchangeUserContextID) { ++closed; }

void PLUGIN_API ProbeController::onDataExchangeBlocksReceived(DataExchangeUserContextID id, uint32 numBlocks,
                                                              DataExchangeBlock* blocks, TBool) {
    for (uint32 i = 0; i < numBlocks; ++i) {
        ++received;
        userContext = id;
        // A smaller block still counts as received but leaves the last report unchanged, and
        // memcpy never reads past its end.
        if (blocks[i].size >= sizeof(Report))
            std::memcpy(&report, blocks[i].data, sizeof(Report));
    }
}

} // namespace norvik::probe
