// .vstpreset files as the renderer reads them (--load-preset, --preset): readPresetChunks
// checks the container, applyPreset hands its chunks to the plug-in. A refused container
// leaves the chunks of an earlier read alone and explains itself; an accepted one gives
// chunks that lie inside the file and apart. The plug-in takes a preset exactly when it is
// its own class and the processor and controller accept their chunks; a preset refused
// for its class or its processor state changes nothing. What the plug-in saves after an
// accepted preset reads back, in a new plug-in, to the same file.
#include "support/fuzz_check.h"
#include "support/plugin_objects.h"

#include "ambvst/plugin_ids.h"
#include "render/preset_file.h"

#include <string>

namespace {

using namespace Steinberg;
using norvikfuzz::Bytes;
using norvikrender::PresetChunks;
using Span = std::span<const unsigned char>;

bool sameChunks(const PresetChunks& a, const PresetChunks& b) {
    const auto same = [](Span x, Span y) { return x.data() == y.data() && x.size() == y.size(); };
    return a.classId == b.classId && same(a.componentState, b.componentState) &&
           a.controllerState.has_value() == b.controllerState.has_value() &&
           (!a.controllerState || same(*a.controllerState, *b.controllerState));
}

bool inside(Span part, Span whole) {
    return part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
}

bool apart(Span a, Span b) {
    return a.empty() || b.empty() || a.data() + a.size() <= b.data() || b.data() + b.size() <= a.data();
}

Bytes bytesOf(Span part) { return Bytes(part.begin(), part.end()); }

// A processor and a controller as the renderer's host sets them up: the controller given
// the processor's state.
struct Plugin {
    IPtr<ambvst::Processor> processor = norvikfuzz::newProcessor();
    IPtr<ambvst::Controller> controller = norvikfuzz::newController();

    Plugin() {
        FUZZ_CHECK(controller->setComponentState(norvikfuzz::readStream(norvikfuzz::stateOf(*processor))) == kResultOk);
    }

    struct Look {
        Bytes processorState, controllerState;
        std::vector<double> parameters;
        bool operator==(const Look&) const = default;
    };
    Look look() {
        return {norvikfuzz::stateOf(*processor), norvikfuzz::stateOf(*controller), norvikfuzz::parameterValues(*controller)};
    }
    bool apply(const PresetChunks& chunks, std::string& error) {
        return norvikrender::applyPreset(chunks, ambvst::processorId(), *processor, *controller, error);
    }
    Bytes saved() {
        std::vector<char> bytes;
        std::string error;
        FUZZ_CHECK(norvikrender::presetBytes(ambvst::processorId(), *processor, *controller, bytes, error));
        return bytes;
    }
};

Span spanOf(const Bytes& bytes) { return {reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()}; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Span file(data, size);
    static const unsigned char earlier[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    PresetChunks chunks;
    chunks.classId = ambvst::controllerId();
    chunks.componentState = Span(earlier, 4);
    chunks.controllerState = Span(earlier + 4, 4);
    const PresetChunks kept = chunks;
    std::string error;
    if (!norvikrender::readPresetChunks(file, chunks, error)) {
        FUZZ_CHECK(!error.empty());
        FUZZ_CHECK(sameChunks(chunks, kept));
        return 0;
    }
    FUZZ_CHECK(inside(chunks.componentState, file));
    if (chunks.controllerState)
        FUZZ_CHECK(inside(*chunks.controllerState, file) && apart(chunks.componentState, *chunks.controllerState));

    // Whether the plug-in's parts take the chunks, each asked on its own.
    const bool ours = chunks.classId == ambvst::processorId();
    const bool processorTakes =
        norvikfuzz::newProcessor()->setState(norvikfuzz::readStream(bytesOf(chunks.componentState))) == kResultOk;
    const bool controllerTakes =
        !chunks.controllerState ||
        norvikfuzz::newController()->setState(norvikfuzz::readStream(bytesOf(*chunks.controllerState))) == kResultOk;

    Plugin plugin;
    const Plugin::Look before = plugin.look();
    error.clear();
    const bool applied = plugin.apply(chunks, error);
    FUZZ_CHECK(applied == (ours && processorTakes && controllerTakes));
    if (!applied) {
        FUZZ_CHECK(!error.empty());
        if (!ours || !processorTakes)
            FUZZ_CHECK(plugin.look() == before);
        return 0;
    }

    // Saved again: a preset of this class holding exactly the states the plug-in reports,
    // which a new plug-in takes and saves to the same bytes.
    const Bytes saved = plugin.saved();
    PresetChunks again;
    FUZZ_CHECK(norvikrender::readPresetChunks(spanOf(saved), again, error));
    FUZZ_CHECK(again.classId == ambvst::processorId());
    FUZZ_CHECK(bytesOf(again.componentState) == norvikfuzz::stateOf(*plugin.processor));
    FUZZ_CHECK(again.controllerState && bytesOf(*again.controllerState) == norvikfuzz::stateOf(*plugin.controller));
    Plugin fresh;
    FUZZ_CHECK(fresh.apply(again, error));
    FUZZ_CHECK(fresh.saved() == saved);
    return 0;
}
