/*
 * Exercises the module loader against the probe module: listing classes, resolving a bundle to its
 * binary, refusing files that are no modules, creating objects and counting entries. Several tests
 * look inside the module through IModuleState, which the module itself implements, and compare its
 * counters with values read earlier in the same test. Objects created from a module are declared
 * after it, so they are released before the module goes.
 */
#include "probe_paths.h"

#include "host/module.h"
#include "probe/probe_interfaces.h"

#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>

namespace {

using namespace Steinberg;
using norvik::probe::IModuleState;
using norvik::testing::probePath;
using norvikhost::Module;

// Records the loader's message but still returns the null pointer, because ASSERT macros cannot be
// used in a function that returns a value. Callers therefore assert on the result before using it.
std::unique_ptr<Module> loadProbe() {
    std::string error;
    auto module = Module::load(probePath(), error);
    EXPECT_TRUE(module) << error;
    return module;
}

TEST(Module, LoadsTheProbeAndListsItsClasses) {
    auto module = loadProbe();
    ASSERT_TRUE(module);
    const PFactoryInfo info = module->factoryInfo();
    EXPECT_STREQ(info.vendor, "Norvik Probe");
    EXPECT_EQ(info.flags, PFactoryInfo::kUnicode);

    const auto classes = module->classes();
    // The indices below follow the order in which GetPluginFactory registers the classes.
    ASSERT_EQ(classes.size(), 3u);
    EXPECT_TRUE(classes[0].classId == norvik::probe::processorId);
    EXPECT_EQ(classes[0].category, "Audio Module Class");
    EXPECT_EQ(classes[0].name, "Probe Effect");
    EXPECT_EQ(classes[0].subCategories, "Fx");
    EXPECT_EQ(classes[0].version, "1.0.0");
    EXPECT_EQ(classes[0].sdkVersion, "VST 3.8.1");
    EXPECT_EQ(classes[0].cardinality, PClassInfo::kManyInstances);
    EXPECT_TRUE(classes[1].classId == norvik::probe::controllerId);
    EXPECT_EQ(classes[1].category, "Component Controller Class");
    // Registered in UTF-16 only: read through IPluginFactory3.
    EXPECT_TRUE(classes[2].classId == norvik::probe::moduleStateId);
    // The module registers this name with the UTF-16 unit 00E9, which is C3 A9 in UTF-8.
    EXPECT_EQ(classes[2].name, "Probe Modul\xC3\xA9 State");
    EXPECT_EQ(classes[2].version, "1.0.0");
}

TEST(Module, FindsTheBinaryInsideABundle) {
    // Only the bundle directory is created, not the binary, so the inner path has to be derived
    // from the directory's name: Fake.vst3 leads to Contents/x86_64-linux/Fake.so.
    const auto dir = std::filesystem::temp_directory_path() / "norvik_layout_test" / "Fake.vst3";
    std::filesystem::create_directories(dir);
#if defined(_WIN32)
    const auto expected = dir / "Contents" / "x86_64-win" / "Fake.vst3";
#else
    const auto expected = dir / "Contents" / "x86_64-linux" / "Fake.so";
#endif
    EXPECT_EQ(norvikhost::moduleBinaryPath(dir), expected);
    // Nothing exists at this path, so it is no bundle directory and must come back unchanged.
    const auto file = dir.parent_path() / "Plain.vst3";
    EXPECT_EQ(norvikhost::moduleBinaryPath(file), file);
    std::filesystem::remove_all(dir.parent_path());

    // The probe loads by its binary path as well as by its bundle.
    std::string error;
    EXPECT_TRUE(Module::load(norvikhost::moduleBinaryPath(probePath()), error)) << error;
}

TEST(Module, RefusesWhatIsNoModule) {
    const auto junk = std::filesystem::temp_directory_path() / "norvik_junk_module.vst3";
    // The temporary stream closes at the end of this statement, so the text is written before the
    // loader opens the file.
    std::ofstream(junk) << "not a binary";
    const struct {
        std::filesystem::path path;
        // Text the error must contain: the file name when the file is missing or cannot be loaded,
        // the entry symbol when the library lacks it.
        const char* mentions;
    } cases[] = {
        {probePath().parent_path() / "missing.vst3", "missing.vst3"},
        {junk, "norvik_junk_module.vst3"},
#if defined(_WIN32)
        {norvik::testing::notAModulePath(), "GetPluginFactory"},
#else
        {norvik::testing::notAModulePath(), "ModuleEntry"},
#endif
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(Module::load(c.path, error));
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    }
    std::filesystem::remove(junk);
}

TEST(Module, CreatesRegisteredClassesThroughTheirInterfaces) {
    auto module = loadProbe();
    ASSERT_TRUE(module);
    EXPECT_TRUE(module->create<Vst::IComponent>(norvik::probe::processorId));
    EXPECT_TRUE(module->create<Vst::IEditController>(norvik::probe::controllerId));
    // The class exists but lacks this interface, and the next line asks for an id that no class
    // was registered under. Both must give an empty pointer.
    EXPECT_FALSE(module->create<Vst::IEditController>(norvik::probe::processorId));
    EXPECT_FALSE(module->create<Vst::IComponent>(FUID(1, 2, 3, 4)));
}

TEST(Module, EntryCodeRecordsTheModuleHandleAndTheFactory) {
    auto module = loadProbe();
    ASSERT_TRUE(module);
    auto state = module->create<IModuleState>(norvik::probe::moduleStateId);
    ASSERT_TRUE(state);
    // The left side is what the entry code stored inside the module, the right side what the
    // loader holds; they must be the same handle.
    EXPECT_EQ(state->platformHandle(), module->library().handle());
    EXPECT_EQ(state->moduleFactory(), static_cast<void*>(module->factory()));

    // Every call of GetPluginFactory hands out the one factory with a reference of its own.
    using GetFactory = IPluginFactory*(PLUGIN_API*)();
    IPluginFactory* again = module->library().function<GetFactory>("GetPluginFactory")();
    EXPECT_EQ(again, module->factory());
    // Gives back the reference that the extra call added.
    again->release();

    Vst::String128 folder{};
    ASSERT_EQ(state->moduleFolder(folder), kResultOk);
#if defined(_WIN32)
    // The stored folder ends in a backslash, which parent_path leaves out.
    std::u16string expected = module->library().path().parent_path().u16string() + u"\\";
    std::u16string actual(reinterpret_cast<const char16_t*>(folder));
    // Windows paths ignore case, so both sides are lowered. Units from 128 up are passed through,
    // since tolower is undefined for values that do not fit an unsigned char.
    auto lower = [](std::u16string text) {
        std::transform(text.begin(), text.end(), text.begin(),
                       [](char16_t c) { return c < 128 ? static_cast<char16_t>(std::tolower(c)) : c; });
        return text;
    };
    EXPECT_EQ(lower(actual), lower(expected));
#else
    // Outside Windows moduleFolder writes just the terminator and still reports success.
    EXPECT_EQ(folder[0], 0);
#endif
}

// The entry functions count: initialisers run on the first entry, terminators when the
// count returns to zero, and an exit without an entry is refused without upsetting the count.
TEST(Module, EntryAndExitAreCounted) {
    std::string error;
    // Opened without Module so that the test makes the entry and exit calls itself. library is
    // declared first and so destroyed last, after factory and state, whose code lives in it.
    auto library = norvikhost::SharedLibrary::open(norvikhost::moduleBinaryPath(probePath()), error);
    ASSERT_TRUE(library) << error;
    using GetFactory = IPluginFactory*(PLUGIN_API*)();
    IPtr<IPluginFactory> factory = owned(library->function<GetFactory>("GetPluginFactory")());
    ASSERT_TRUE(factory);
    TUID cid;
    TUID iid;
    norvik::probe::moduleStateId.toTUID(cid);
    IModuleState::iid.toTUID(iid);
    void* object = nullptr;
    ASSERT_EQ(factory->createInstance(cid, iid, &object), kResultOk);
    IPtr<IModuleState> state = owned(static_cast<IModuleState*>(object));

#if defined(_WIN32)
    auto enterFunction = library->function<bool (*)()>("InitDll");
    // Wrapped so that the checks below can call enter() without arguments on either platform;
    // ModuleEntry needs the library handle.
    auto enter = [&] { return enterFunction(); };
    auto exit = library->function<bool (*)()>("ExitDll");
#else
    auto enterFunction = library->function<bool (*)(void*)>("ModuleEntry");
    auto enter = [&] { return enterFunction(library->handle()); };
    auto exit = library->function<bool (*)()>("ModuleExit");
#endif
    ASSERT_TRUE(enterFunction && exit);
    // The counters keep their values while the module stays loaded, so the checks are relative to
    // these readings. Two entries and two exits must add one initialisation and one termination.
    const int inits = state->initCount();
    const int terms = state->termCount();

    EXPECT_TRUE(enter());
    EXPECT_EQ(state->initCount(), inits + 1);
    EXPECT_TRUE(enter());
    EXPECT_EQ(state->initCount(), inits + 1);
    // Takes the count from 2 to 1, so the terminators must not run yet; the next exit reaches 0
    // and runs them.
    EXPECT_TRUE(exit());
    EXPECT_EQ(state->termCount(), terms);
    EXPECT_TRUE(exit());
    EXPECT_EQ(state->termCount(), terms + 1);
#if defined(NORVIK_SDK_SUPPLEMENT)
    // The count is 0 here. If these two exits lowered it to -2, the next entry would only reach -1
    // and the initialisers would not run.
    EXPECT_FALSE(exit());
    EXPECT_FALSE(exit());
    EXPECT_TRUE(enter());
    EXPECT_EQ(state->initCount(), inits + 2) << "a stray exit must not stop the next entry from initialising";
    EXPECT_TRUE(exit());
    EXPECT_EQ(state->termCount(), terms + 2);
#endif
}

TEST(Module, TwoLoadsShareOneEnteredModule) {
    auto first = loadProbe();
    auto second = loadProbe();
    ASSERT_TRUE(first && second);
    auto state = second->create<IModuleState>(norvik::probe::moduleStateId);
    ASSERT_TRUE(state);
    const int inits = state->initCount();
    const int terms = state->termCount();
    // state comes from the second load, so it stays valid here. A terminator run by this reset
    // would show up as terms + 1.
    first.reset();
    EXPECT_EQ(state->initCount(), inits);
    EXPECT_EQ(state->termCount(), terms) << "the module is still entered once";
}

} // namespace
