#include "render/plugin_host.h"

#include "host/shared_library.h"
#include "host/text.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"

namespace norvikrender {

using namespace Steinberg;
using namespace Steinberg::Vst;

std::shared_ptr<PluginModule> PluginModule::load(const std::filesystem::path& modulePath, std::string& error) {
    std::shared_ptr<PluginModule> result(new PluginModule);
    std::string reason;
    result->loaded = norvikhost::Module::load(modulePath, reason);
    if (!result->loaded) {
        error = "cannot load the plug-in module " + norvikhost::pathText(modulePath) + ": " + reason;
        return nullptr;
    }
    for (const auto& info : result->loaded->classes()) {
        if (info.category == kVstAudioEffectClass) {
            result->classId = info.classId;
            result->name = info.name;
            const PFactoryInfo factory = result->loaded->factoryInfo();
            result->vendorName = norvikhost::fieldText(factory.vendor, sizeof(factory.vendor));
            return result;
        }
    }
    error = "the module " + norvikhost::pathText(modulePath) + " offers no audio processor";
    return nullptr;
}

std::unique_ptr<PluginHost> PluginHost::open(const std::filesystem::path& modulePath, std::string& error) {
    const auto module = PluginModule::load(modulePath, error);
    return module ? create(module, error) : nullptr;
}

std::unique_ptr<PluginHost> PluginHost::create(std::shared_ptr<const PluginModule> module, std::string& error) {
    std::unique_ptr<PluginHost> result(new PluginHost);
    result->source = std::move(module);
    std::string reason;
    {
        const std::lock_guard lock(result->source->mainThread());
        result->host = norvikhost::HostContext::create();
        result->instance = norvikhost::PluginInstance::create(result->source->module(), result->source->processorClass(),
                                                              *result->host, reason);
    }
    if (!result->instance) {
        error = "cannot create \"" + result->source->className() + "\": " + reason;
        return nullptr;
    }
    return result;
}

// Instances go before the host context and the module they come from.
PluginHost::~PluginHost() {
    if (!source)
        return;
    const std::lock_guard lock(source->mainThread());
    instance.reset();
    host = nullptr;
}

bool PluginHost::start(double sampleRate, int channels, int blockSize, bool wide, std::string& error) {
    const auto calls = mainThreadCalls();
    SpeakerArrangement arrangement = channels == 1 ? SpeakerArr::kMono : SpeakerArr::kStereo;
    SpeakerArrangement output = arrangement;
    if (processor().setBusArrangements(&arrangement, 1, &output, 1) != kResultTrue) {
        error = std::string("the plug-in refuses ") + (channels == 1 ? "mono" : "stereo") + " audio";
        return false;
    }
    const int32 sampleSize = wide ? kSample64 : kSample32;
    if (processor().canProcessSampleSize(sampleSize) != kResultTrue) {
        error = std::string("the plug-in cannot process ") + (wide ? "64" : "32") + "-bit samples";
        return false;
    }
    ProcessSetup setup{kOffline, sampleSize, blockSize, sampleRate};
    if (processor().setupProcessing(setup) != kResultOk) {
        error = "the plug-in refuses " + std::to_string(static_cast<long long>(sampleRate)) + " Hz with blocks of " +
                std::to_string(blockSize) + " frames";
        return false;
    }
    if (instance->setActive(true) != kResultOk) {
        error = "the plug-in refuses to activate";
        return false;
    }
    // Some processors answer kNotImplemented here, which hosts treat as success.
    const tresult processing = instance->setProcessing(true);
    if (processing != kResultOk && processing != kNotImplemented) {
        error = "the plug-in refuses to start processing";
        return false;
    }
    return true;
}

} // namespace norvikrender
