/*
 * Turns a path into a running plug-in module: it finds the binary, opens the library, calls its
 * entry function and fetches the factory, and the destructor undoes these steps in reverse. A
 * Module exists only with a non-null factory, which the other methods rely on without checking.
 * Newer factory interfaces are optional, so the methods that want them query for them and fall
 * back when they are absent.
 */
#include "host/module.h"

#include "host/text.h"

#include <system_error>
#include <utility>

namespace norvikhost {

using namespace Steinberg;

std::filesystem::path moduleBinaryPath(const std::filesystem::path& path) {
    std::error_code ignored;
    // The error_code form does not throw: a missing path counts as no directory and is returned
    // unchanged, leaving it to opening the library to report the failure.
    if (!std::filesystem::is_directory(path, ignored))
        return path;
#if defined(_WIN32)
    return path / "Contents" / "x86_64-win" / path.filename();
#else
    std::filesystem::path binary = path.stem();
    // Appending keeps dots in the name: "Synth 1.2.vst3" has the stem "Synth 1.2" and becomes
    // "Synth 1.2.so", where replace_extension would cut off the ".2".
    binary += ".so";
    return path / "Contents" / "x86_64-linux" / binary;
#endif
}

Module::Module(std::unique_ptr<SharedLibrary> library, ExitFunction exit, IPtr<IPluginFactory> factory)
    : sharedLibrary(std::move(library)), exitFunction(exit), pluginFactory(std::move(factory)) {}

// The steps depend on their order. Until the entry function has succeeded, a failure just drops
// the library; after that, the exit function must run before the library goes.
std::unique_ptr<Module> Module::load(const std::filesystem::path& path, std::string& error) {
    auto library = SharedLibrary::open(moduleBinaryPath(path), error);
    if (!library)
        return nullptr;
    const std::string name = pathText(library->path());

#if defined(_WIN32)
    // Both functions are optional on Windows.
    if (auto init = library->function<bool (*)()>("InitDll"); init && !init()) {
        error = name + ": InitDll failed";
        return nullptr;
    }
    const auto exit = library->function<ExitFunction>("ExitDll");
#else
    // The entry function is required here and receives the library's handle. The exit function is
    // looked up without a check, and a null one is skipped later.
    const auto entry = library->function<bool (*)(void*)>("ModuleEntry");
    if (!entry) {
        error = name + " does not export ModuleEntry";
        return nullptr;
    }
    if (!entry(library->handle())) {
        error = name + ": ModuleEntry failed";
        return nullptr;
    }
    const auto exit = library->function<ExitFunction>("ModuleExit");
#endif

    using GetFactory = IPluginFactory*(PLUGIN_API*)();
    const auto getFactory = library->function<GetFactory>("GetPluginFactory");
    // GetPluginFactory hands over a reference, which owned() adopts. A missing export and a null
    // result both leave factory null and are told apart only in the message.
    IPtr<IPluginFactory> factory = getFactory ? owned(getFactory()) : IPtr<IPluginFactory>();
    // The module has been entered by now, so its exit function is called to balance that before
    // the return unloads the library.
    if (!factory) {
        if (exit)
            exit();
        error = name + (getFactory ? ": GetPluginFactory returned no factory" : " does not export GetPluginFactory");
        return nullptr;
    }
    // make_unique cannot reach the private constructor. The exit pointer leads into the library's
    // code and is valid only while sharedLibrary is held.
    return std::unique_ptr<Module>(new Module(std::move(library), exit, std::move(factory)));
}

Module::~Module() {
    // Released by hand because members are destroyed after this body, which would run the
    // factory's code after the exit function. The library is the first member declared, so it is
    // unloaded last.
    pluginFactory = nullptr;
    if (exitFunction)
        exitFunction();
}

PFactoryInfo Module::factoryInfo() const {
    PFactoryInfo info;
    // A failed call may have filled in part of info, so a fresh one is returned instead.
    if (pluginFactory->getFactoryInfo(&info) != kResultOk)
        return PFactoryInfo();
    return info;
}

std::vector<ClassInfo> Module::classes() const {
    FUnknownPtr<IPluginFactory2> factory2(pluginFactory);
    FUnknownPtr<IPluginFactory3> factory3(pluginFactory);
    std::vector<ClassInfo> result;
    const int32 count = pluginFactory->countClasses();
    for (int32 index = 0; index < count; ++index) {
        ClassInfo entry;
        PClassInfo2 info2;
        PClassInfoW infoW;
        PClassInfo info;
        // The choice is made anew for each index: a class that one interface fails to describe is
        // tried with the next. When getClassInfo2 succeeds, the Unicode description is not asked
        // for.
        if (factory2 && factory2->getClassInfo2(index, &info2) == kResultOk) {
            entry.classId = FUID::fromTUID(info2.cid);
            entry.cardinality = info2.cardinality;
            entry.category = fieldText(info2.category, sizeof(info2.category));
            entry.name = fieldText(info2.name, sizeof(info2.name));
            entry.flags = info2.classFlags;
            entry.subCategories = fieldText(info2.subCategories, sizeof(info2.subCategories));
            entry.vendor = fieldText(info2.vendor, sizeof(info2.vendor));
            entry.version = fieldText(info2.version, sizeof(info2.version));
            entry.sdkVersion = fieldText(info2.sdkVersion, sizeof(info2.sdkVersion));
        } else if (factory3 && factory3->getClassInfoUnicode(index, &infoW) == kResultOk) {
            entry.classId = FUID::fromTUID(infoW.cid);
            entry.cardinality = infoW.cardinality;
            entry.category = fieldText(infoW.category, sizeof(infoW.category));
            // UTF-16 fields take their length in characters; sizeof would count bytes, two for
            // each character.
            entry.name = utf8FromUtf16(infoW.name, PClassInfo::kNameSize);
            entry.flags = infoW.classFlags;
            entry.subCategories = fieldText(infoW.subCategories, sizeof(infoW.subCategories));
            entry.vendor = utf8FromUtf16(infoW.vendor, PClassInfoW::kVendorSize);
            entry.version = utf8FromUtf16(infoW.version, PClassInfoW::kVersionSize);
            entry.sdkVersion = utf8FromUtf16(infoW.sdkVersion, PClassInfoW::kVersionSize);
        } else if (pluginFactory->getClassInfo(index, &info) == kResultOk) {
            // The basic description has no flags, subcategories, vendor or versions, so those keep
            // their defaults.
            entry.classId = FUID::fromTUID(info.cid);
            entry.cardinality = info.cardinality;
            entry.category = fieldText(info.category, sizeof(info.category));
            entry.name = fieldText(info.name, sizeof(info.name));
        } else {
            // A class that cannot be described is left out, so a position in the result may differ
            // from the factory's index. Identify classes by classId.
            continue;
        }
        result.push_back(std::move(entry));
    }
    return result;
}

tresult Module::setHostContext(FUnknown* context) const {
    FUnknownPtr<IPluginFactory3> factory3(pluginFactory);
    return factory3 ? factory3->setHostContext(context) : kNotImplemented;
}

} // namespace norvikhost
