// The controller's own stream, the A/B snapshots: Controller::setState. A refused stream
// changes neither snapshot, the current slot nor any parameter. An accepted one holds
// values within 0..1 only, is reported back by getState (the current slot with the live
// settings, as always) in a form that reads back to itself in this controller and in a new
// one, and its snapshots can be switched to and from: a switch sends every value as an edit
// within 0..1, the settings become the snapshot's, and switching back restores them.
#include "support/fuzz_check.h"
#include "support/plugin_objects.h"

#include "ambvst/controller_state.h"
#include "ambvst/recording_handler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using namespace Steinberg;
using norvikfuzz::Bytes;
using Kind = ambvst::testing::RecordingHandler::Kind;

IPtr<ambvst::Controller> distinctController() {
    auto controller = norvikfuzz::newController();
    FUZZ_CHECK(controller->setComponentState(norvikfuzz::readStream(norvikfuzz::distinctProcessorState())) == kResultOk);
    FUZZ_CHECK(controller->setState(norvikfuzz::readStream(norvikfuzz::distinctControllerState())) == kResultOk);
    return controller;
}

bool withinRange(const ambvst::Snapshot& snapshot) {
    for (double value : snapshot)
        if (!(value >= 0.0 && value <= 1.0))
            return false;
    return true;
}

// A slot as the stream lays it out, read here independently of the controller: version 2
// has a count (66) before the current slot, version 1 none and 32 values per slot; values
// are clamped to 0..1, and positions the stream lacks keep what they held.
ambvst::Snapshot expectedSlot(const std::uint8_t* data, int slot, const ambvst::Snapshot& held) {
    const bool versionTwo = data[4] == 2;
    const std::size_t count = versionTwo ? ambvst::snapshotSize : ambvst::snapshotVersionOneCount;
    const std::uint8_t* values = data + (versionTwo ? 16 : 12) + static_cast<std::size_t>(slot) * count * 8;
    ambvst::Snapshot expected = held;
    for (std::size_t i = 0; i < count; ++i) {
        double value = 0;
        std::memcpy(&value, values + 8 * i, sizeof value);
        expected[i] = std::clamp(value, 0.0, 1.0);
    }
    return expected;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ambvst::testing::RecordingHandler handler;
    auto controller = distinctController();
    controller->setComponentHandler(&handler);
    const std::vector<double> parameters = norvikfuzz::parameterValues(*controller);
    // getState stores the live settings into the current slot: asked first.
    const Bytes before = norvikfuzz::stateOf(*controller);
    const ambvst::SnapshotSlots snapshots{controller->snapshot(0), controller->snapshot(1)};

    const tresult result = controller->setState(norvikfuzz::readStream(data, size));
    FUZZ_CHECK(norvikfuzz::parameterValues(*controller) == parameters);
    if (result != kResultOk || size == 0) {
        FUZZ_CHECK(result == (size == 0 ? kResultOk : kResultFalse));
        FUZZ_CHECK(controller->snapshot(0) == snapshots[0] && controller->snapshot(1) == snapshots[1]);
        FUZZ_CHECK(controller->snapshotSlot() == 1);
        FUZZ_CHECK(norvikfuzz::stateOf(*controller) == before);
        return 0;
    }
    const int slot = controller->snapshotSlot();
    FUZZ_CHECK(slot == 0 || slot == 1);
    FUZZ_CHECK(withinRange(controller->snapshot(0)) && withinRange(controller->snapshot(1)));
    for (int s = 0; s < 2; ++s)
        FUZZ_CHECK(controller->snapshot(s) == expectedSlot(data, s, snapshots[static_cast<std::size_t>(s)]));

    const Bytes canonical = norvikfuzz::stateOf(*controller);
    FUZZ_CHECK(canonical.size() == static_cast<std::size_t>(ambvst::snapshotStateBytes));
    auto other = distinctController();
    FUZZ_CHECK(other->setState(norvikfuzz::readStream(canonical)) == kResultOk);
    FUZZ_CHECK(norvikfuzz::stateOf(*other) == canonical);
    FUZZ_CHECK(controller->setState(norvikfuzz::readStream(canonical)) == kResultOk);
    FUZZ_CHECK(norvikfuzz::stateOf(*controller) == canonical);

    // Switching to the other snapshot and back.
    const ambvst::Snapshot live = controller->currentSnapshot();
    const ambvst::Snapshot target = controller->snapshot(1 - slot);
    handler.events.clear();
    controller->changeSnapshot(-1);
    FUZZ_CHECK(controller->snapshotSlot() == 1 - slot);
    int performed = 0;
    for (const auto& event : handler.events) {
        if (event.kind != Kind::perform)
            continue;
        FUZZ_CHECK(event.value >= 0.0 && event.value <= 1.0);
        ++performed;
    }
    FUZZ_CHECK(performed == ambvst::snapshotSize);
    FUZZ_CHECK(controller->currentSnapshot() == target);
    controller->changeSnapshot(-1);
    FUZZ_CHECK(controller->currentSnapshot() == live);
    return 0;
}
