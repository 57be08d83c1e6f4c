#pragma once

#include "host/host_context.h"
#include "host/module.h"
#include "host/plugin_instance.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

namespace norvikrender {

// A loaded plug-in module and its first audio processor class, shared by every plug-in
// instance the renderer makes from it (the batch's jobs each run their own instance). The
// module is entered once. A host makes every call outside processing (creation, set-up,
// activation, the controller, states, destruction) on its one main thread, and modules
// rely on that (the SDK's text conversions share one converter, for one; the factory keeps
// the host context of the newest instance): the jobs take turns for those calls under
// mainThread(), while processing runs in parallel, as each instance owns its whole signal
// chain.
class PluginModule {
public:
    // nullptr with the reason in error when the module cannot be loaded or offers no
    // audio processor.
    static std::shared_ptr<PluginModule> load(const std::filesystem::path& modulePath, std::string& error);

    const norvikhost::Module& module() const { return *loaded; }
    const Steinberg::FUID& processorClass() const { return classId; }
    const std::string& className() const { return name; }
    // The vendor the module's factory reports.
    const std::string& vendor() const { return vendorName; }
    std::mutex& mainThread() const { return mainThreadCalls; }

private:
    PluginModule() = default;

    std::unique_ptr<norvikhost::Module> loaded;
    Steinberg::FUID classId;
    std::string name;
    std::string vendorName;
    mutable std::mutex mainThreadCalls;
};

// The plug-in module the renderer runs: loaded, its first audio processor class created
// with its controller, connected, and driven through the usual set-up calls.
class PluginHost {
public:
    // nullptr with the reason in error when the module cannot be loaded or offers no
    // audio processor that initialises.
    static std::unique_ptr<PluginHost> open(const std::filesystem::path& modulePath, std::string& error);
    // A new instance from a module already loaded; nullptr with the reason in error.
    static std::unique_ptr<PluginHost> create(std::shared_ptr<const PluginModule> module, std::string& error);
    ~PluginHost();

    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;

    Steinberg::Vst::IComponent& component() const { return *instance->component(); }
    Steinberg::Vst::IAudioProcessor& processor() const { return *instance->processor(); }
    Steinberg::Vst::IEditController& controller() const { return *instance->controller(); }
    const Steinberg::FUID& processorClass() const { return source->processorClass(); }
    const std::string& className() const { return source->className(); }
    // The vendor the module's factory reports.
    const std::string& vendor() const { return source->vendor(); }
    norvikhost::HostContext& context() const { return *host; }

    // Held around every call to this instance outside process() (see PluginModule);
    // create(), start() and the destructor take it themselves.
    [[nodiscard]] std::unique_lock<std::mutex> mainThreadCalls() const {
        return std::unique_lock<std::mutex>(source->mainThread());
    }

    // Bus arrangement (mono or stereo), offline set-up, activation and processing start.
    // False with the reason in error when the plug-in refuses any step.
    bool start(double sampleRate, int channels, int blockSize, bool wide, std::string& error);

private:
    PluginHost() = default;

    std::shared_ptr<const PluginModule> source;
    Steinberg::IPtr<norvikhost::HostContext> host;
    std::unique_ptr<norvikhost::PluginInstance> instance;
};

} // namespace norvikrender
