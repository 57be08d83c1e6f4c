// The processor state handed to the controller: Controller::setComponentState, which a host
// calls with the same bytes as the processor's setState. The two agree on what they
// accept. A refused stream changes no parameter and neither snapshot. An accepted one sets
// every parameter within 0..1, leaves the snapshots alone, and gives exactly the values
// that the processor's canonical form of the same state gives.
#include "support/fuzz_check.h"
#include "support/plugin_objects.h"

#include <cmath>

namespace {

using namespace Steinberg;
using norvikfuzz::Bytes;

// A controller whose parameters and snapshots all differ from their defaults.
IPtr<ambvst::Controller> distinctController() {
    auto controller = norvikfuzz::newController();
    FUZZ_CHECK(controller->setComponentState(norvikfuzz::readStream(norvikfuzz::distinctProcessorState())) == kResultOk);
    FUZZ_CHECK(controller->setState(norvikfuzz::readStream(norvikfuzz::distinctControllerState())) == kResultOk);
    return controller;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto controller = distinctController();
    const std::vector<double> before = norvikfuzz::parameterValues(*controller);
    const ambvst::SnapshotSlots snapshots{controller->snapshot(0), controller->snapshot(1)};

    const tresult result = controller->setComponentState(norvikfuzz::readStream(data, size));
    auto processor = norvikfuzz::newProcessor();
    const tresult processorResult = processor->setState(norvikfuzz::readStream(data, size));
    FUZZ_CHECK((result == kResultOk) == (processorResult == kResultOk));

    const std::vector<double> after = norvikfuzz::parameterValues(*controller);
    FUZZ_CHECK(controller->snapshot(0) == snapshots[0] && controller->snapshot(1) == snapshots[1]);
    FUZZ_CHECK(controller->snapshotSlot() == 1);
    if (result != kResultOk) {
        FUZZ_CHECK(result == kResultFalse);
        FUZZ_CHECK(after == before);
        return 0;
    }
    for (double value : after)
        FUZZ_CHECK(std::isfinite(value) && value >= 0.0 && value <= 1.0);

    // The processor's canonical form of the state gives the same values, in a new
    // controller and again in this one.
    const Bytes canonical = norvikfuzz::stateOf(*processor);
    auto other = distinctController();
    FUZZ_CHECK(other->setComponentState(norvikfuzz::readStream(canonical)) == kResultOk);
    FUZZ_CHECK(norvikfuzz::parameterValues(*other) == after);
    FUZZ_CHECK(controller->setComponentState(norvikfuzz::readStream(canonical)) == kResultOk);
    FUZZ_CHECK(norvikfuzz::parameterValues(*controller) == after);
    return 0;
}
