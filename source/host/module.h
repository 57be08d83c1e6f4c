#pragma once

#include "host/shared_library.h"

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/base/smartpointer.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace norvikhost {

// One class a module's factory offers.
struct ClassInfo {
    Steinberg::FUID classId;
    Steinberg::int32 cardinality = 0;
    std::string category;
    std::string name;
    Steinberg::uint32 flags = 0;
    std::string subCategories;
    std::string vendor;
    std::string version;
    std::string sdkVersion;
};

// The binary inside a module bundle (X.vst3/Contents/x86_64-linux/X.so on Linux,
// X.vst3/Contents/x86_64-win/X.vst3 on Windows); any other path is taken as the binary itself.
std::filesystem::path moduleBinaryPath(const std::filesystem::path& path);

// A loaded VST 3 module: the library entered through its entry function, and its factory.
//
// Objects created from the module must be released before the module is destroyed; the
// destructor releases the factory, calls the module's exit function and unloads it.
class Module {
public:
    // Loads the module at path (a bundle folder or the binary), calls its entry function
    // (ModuleEntry on Linux, InitDll on Windows when exported) and fetches its factory.
    // nullptr with the reason in error when any step fails; nothing stays loaded then.
    static std::unique_ptr<Module> load(const std::filesystem::path& path, std::string& error);
    ~Module();

    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    Steinberg::IPluginFactory* factory() const { return pluginFactory; }
    Steinberg::PFactoryInfo factoryInfo() const;
    // Every class, in the factory's order, with the richest description the factory offers.
    std::vector<ClassInfo> classes() const;
    // Hands the host context to the factory (IPluginFactory3); kNotImplemented without it.
    Steinberg::tresult setHostContext(Steinberg::FUnknown* context) const;

    // A new instance of the class seen through interface I, or null.
    template <typename I>
    Steinberg::IPtr<I> create(const Steinberg::FUID& classId) const {
        Steinberg::TUID cid;
        Steinberg::TUID iid;
        classId.toTUID(cid);
        I::iid.toTUID(iid);
        void* object = nullptr;
        if (pluginFactory->createInstance(cid, iid, &object) != Steinberg::kResultOk || !object)
            return {};
        return Steinberg::owned(static_cast<I*>(object));
    }

    const SharedLibrary& library() const { return *sharedLibrary; }

private:
    using ExitFunction = bool (*)();

    Module(std::unique_ptr<SharedLibrary> library, ExitFunction exit,
           Steinberg::IPtr<Steinberg::IPluginFactory> factory);

    std::unique_ptr<SharedLibrary> sharedLibrary;
    ExitFunction exitFunction;
    Steinberg::IPtr<Steinberg::IPluginFactory> pluginFactory;
};

} // namespace norvikhost
