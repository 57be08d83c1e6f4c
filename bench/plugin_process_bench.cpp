// The whole plug-in as a host runs it: the built module's processor, loaded through the
// host library, on a loud stereo mix at 44100 Hz in 512-frame blocks.
#include "ambvst/plugin_ids.h"
#include "ambvst/state_stream.h"
#include "host/host_context.h"
#include "host/module.h"
#include "host/process_buffers.h"
#include "host/shared_library.h"

#include "public.sdk/source/common/memorystream.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/vstspeaker.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

constexpr double rate = 44100.0;
constexpr int32 blockFrames = 512;

std::unique_ptr<norvikhost::Module> loadBeside(const char* relativePath) {
    std::string error;
    return norvikhost::Module::load(norvikhost::executablePath().parent_path() / relativePath, error);
}

// The product module, and its variant with every kernel held at the scalar reference level
// (what the product's vector paths must match), loaded side by side.
const norvikhost::Module* product() {
    static const std::unique_ptr<norvikhost::Module> module = loadBeside(NORVIK_PRODUCT_PATH);
    return module.get();
}

const norvikhost::Module* referenceModule() {
    static const std::unique_ptr<norvikhost::Module> module = loadBeside(NORVIK_REFERENCE_PATH);
    return module.get();
}

// Ten seconds of the loud mix, block by block: the left channel's 512 frames, then the right's.
std::vector<float> loudMix() {
    constexpr std::size_t blocks = 862;
    const double pi = 3.14159265358979323846;
    std::vector<float> mix(blocks * 2 * blockFrames);
    for (std::size_t frame = 0; frame < blocks * blockFrames; ++frame) {
        const double t = static_cast<double>(frame) / rate;
        float* block = mix.data() + frame / blockFrames * 2 * blockFrames;
        const std::size_t k = frame % blockFrames;
        block[k] = static_cast<float>(0.6 * std::sin(2 * pi * 110 * t) + 0.3 * std::sin(2 * pi * 1234 * t));
        block[blockFrames + k] = static_cast<float>(0.6 * std::sin(2 * pi * 98 * t) + 0.3 * std::sin(2 * pi * 987 * t));
    }
    return mix;
}

// Items are frames, so items_per_second is frames per second. Arguments: the module, the
// oversampling factor and HARD or SOFT; the threshold of -6 dB keeps the limiter working,
// and the reduction_dB counter shows how hard.
void pluginProcess(benchmark::State& state, const norvikhost::Module* module, int factor, bool soft,
                   bool bypass = false) {
    if (module == nullptr) {
        state.SkipWithError("the plug-in module cannot be loaded");
        return;
    }

    IPtr<norvikhost::HostContext> host = norvikhost::HostContext::create();
    IPtr<IComponent> component = module->create<IComponent>(ambvst::processorId());
    FUnknownPtr<IAudioProcessor> processor(component);
    component->initialize(static_cast<IHostApplication*>(host.get()));
    SpeakerArrangement in = SpeakerArr::kStereo;
    SpeakerArrangement out = SpeakerArr::kStereo;
    processor->setBusArrangements(&in, 1, &out, 1);

    ambrel::RawParameters raw = ambrel::defaultRawParameters();
    raw[ambrel::index(ambrel::Parameter::threshold)] = -600;
    raw[ambrel::index(ambrel::Parameter::hardSoft)] = soft ? 1 : 0;
    norvik::Extras extras = norvik::defaultExtras();
    extras[norvik::extra::dynamicsOversampling] = factor == 4 ? 1.0 : factor == 2 ? 0.5 : 0.0;
    IPtr<MemoryStream> stream = owned(new MemoryStream);
    ambvst::writeState(stream, raw, bypass);
    ambvst::writeExtension(stream, extras);
    stream->seek(0, IBStream::kIBSeekSet, nullptr);
    component->setState(stream);

    ProcessSetup setup{kRealtime, kSample32, blockFrames, rate};
    processor->setupProcessing(setup);
    component->setActive(true);
    processor->setProcessing(true);

    norvikhost::ProcessBuffers buffers({kSample32, {2}, {2}, blockFrames});
    // The mix is computed before the timed loop and played round: pausing the timer for
    // every block cost more than a tenth of the product's own time per block and spread the
    // figures, and copying a block in is a few hundred nanoseconds.
    const std::vector<float> mix = loudMix();
    const std::size_t blocks = mix.size() / (2 * blockFrames);
    std::size_t block = 0;
    for (auto _ : state) {
        buffers.beginBlock(blockFrames);
        const float* frames = mix.data() + block * 2 * blockFrames;
        std::copy_n(frames, blockFrames, buffers.input32(0, 0));
        std::copy_n(frames + blockFrames, blockFrames, buffers.input32(0, 1));
        block = (block + 1) % blocks;
        processor->process(buffers.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * blockFrames);
    IParameterChanges& reports = buffers.outputChanges();
    for (int32 q = 0; q < reports.getParameterCount(); ++q) {
        IParamValueQueue* queue = reports.getParameterData(q);
        int32 offset = 0;
        ParamValue value = 0;
        if (queue->getParameterId() == ambvst::attenuationMeterId && queue->getPoint(0, offset, value) == kResultOk)
            state.counters["reduction_dB"] = value * 30.0;
    }

    processor->setProcessing(false);
    component->setActive(false);
    component->terminate();
}
// pluginProcess/factor:F/soft:S/product and .../reference, next to each other, then the
// same with "Bypass" on.
const bool registered = [] {
    for (int factor : {1, 2, 4}) {
        for (int soft : {0, 1}) {
            const std::string name = "pluginProcess/factor:" + std::to_string(factor) + "/soft:" + std::to_string(soft);
            benchmark::RegisterBenchmark((name + "/reference").c_str(), [factor, soft](benchmark::State& state) {
                pluginProcess(state, referenceModule(), factor, soft != 0);
            });
            benchmark::RegisterBenchmark((name + "/product").c_str(), [factor, soft](benchmark::State& state) {
                pluginProcess(state, product(), factor, soft != 0);
            });
        }
    }
    // "Bypass" on at the default factor, 1x HARD: the whole chain keeps running, so that
    // switching back sounds as if it had never stopped, and the host hears the delayed input.
    for (const char* variant : {"reference", "product"}) {
        const bool reference = variant[0] == 'r';
        benchmark::RegisterBenchmark((std::string("pluginProcess/bypass/") + variant).c_str(),
                                     [reference](benchmark::State& state) {
                                         pluginProcess(state, reference ? referenceModule() : product(), 1, false, true);
                                     });
    }
    return true;
}();

} // namespace
