// The factory presets the build makes from presets/factory_presets.txt, as the renderer
// finds them next to the product's module: each loads with exactly the settings of its
// table, sounds exactly like those settings given with --set, and does what it is for.
#if defined(NORVIK_HAVE_PRODUCT_MODULE)

#include "render_test_support.h"

#include "render/factory_presets.h"
#include "render/install_places.h"
#include "render/parameter_catalog.h"
#include "render/plugin_host.h"
#include "render/preset_file.h"
#include "render/preset_search.h"
#include "render/true_peak_meter.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace norvik::testing;
using norvikrender::factoryPresets;

std::unique_ptr<norvikrender::PluginHost> openProduct() {
    std::string error;
    auto plugin = norvikrender::PluginHost::open(productModule(), error);
    EXPECT_TRUE(plugin) << error;
    return plugin;
}

// The preset's file as the renderer finds it; it must be the one the build made.
std::filesystem::path presetPath(const norvikrender::PluginHost& plugin, const std::string& name) {
    const auto folders = norvikrender::presetFolders(productModule(), plugin.vendor(), plugin.className(),
                                                     norvikrender::SystemFolders::current());
    const auto found = norvikrender::findPreset(folders, name);
    EXPECT_TRUE(found) << name;
    if (!found)
        return {};
    EXPECT_EQ(found->path.parent_path().parent_path().parent_path(), buildRoot() / "presets") << text(found->path);
    return found->path;
}

// Loaded into a fresh instance, every parameter the table sets reads back as exactly the
// table's value (the ceiling -1 of "Loud Modern Master" once came back as -1.02: stored one
// step low, and mirrored one step lower still) and every other one as its default.
TEST(FactoryPresets, LoadWithTheSettingsOfTheirTable) {
    ASSERT_GE(factoryPresets().size(), 3u);
    for (const auto& preset : factoryPresets()) {
        SCOPED_TRACE(preset.name);
        auto plugin = openProduct();
        ASSERT_TRUE(plugin);
        const auto path = presetPath(*plugin, preset.name);
        ASSERT_FALSE(path.empty());
        auto& controller = plugin->controller();
        std::string error;
        std::vector<unsigned char> bytes;
        norvikrender::PresetChunks chunks;
        ASSERT_TRUE(norvikrender::readPresetFile(path, bytes, error)) << error;
        ASSERT_TRUE(norvikrender::readPresetChunks(bytes, chunks, error)) << error;
        ASSERT_TRUE(norvikrender::applyPreset(chunks, plugin->processorClass(), plugin->component(), controller, error))
            << error;

        const norvikrender::ParameterCatalog catalog(controller);
        std::vector<Steinberg::Vst::ParamID> set;
        for (const auto& assignment : preset.settings) {
            norvikrender::ParameterSetting setting;
            ASSERT_TRUE(catalog.resolve(assignment, setting, error)) << assignment << ": " << error;
            const auto* entry = catalog.find(setting.title);
            ASSERT_NE(entry, nullptr);
            const double wanted = catalog.plain(setting.id, setting.normalized);
            const double read = catalog.plain(setting.id, controller.getParamNormalized(setting.id));
            EXPECT_EQ(read, wanted) << assignment;
            EXPECT_EQ(catalog.text(setting.id, controller.getParamNormalized(setting.id)),
                      catalog.text(setting.id, setting.normalized))
                << assignment;
            set.push_back(setting.id);
        }
        for (const auto& entry : catalog.entries()) {
            if (entry.readOnly() || std::find(set.begin(), set.end(), entry.id) != set.end())
                continue;
            EXPECT_EQ(controller.getParamNormalized(entry.id), entry.defaultNormalized) << entry.title;
        }
    }
}

// Rendering with --preset NAME gives exactly the samples of rendering with the table's
// settings as --set arguments.
TEST(FactoryPresets, SoundExactlyLikeTheirSettings) {
    ScratchFolder folder;
    Audio input = testSignal(48000, 2, 9600);
    for (double& x : input.samples)
        x *= 1.6; // several dB over full scale: every preset has work to do
    writeAudio(folder / "in.wav", input);
    for (const auto& preset : factoryPresets()) {
        SCOPED_TRACE(preset.name);
        auto result = runRender({"--preset", preset.name, text(folder / "in.wav"), text(folder / "preset.wav")});
        ASSERT_EQ(result.code, 0) << result.err;
        EXPECT_NE(result.out.find("settings        preset " + preset.name + " ("), std::string::npos) << result.out;
        std::vector<std::string> arguments;
        for (const auto& setting : preset.settings)
            arguments.insert(arguments.end(), {"--set", setting});
        arguments.insert(arguments.end(), {text(folder / "in.wav"), text(folder / "settings.wav")});
        result = runRender(arguments);
        ASSERT_EQ(result.code, 0) << result.err;
        const Audio fromPreset = readAudio(folder / "preset.wav");
        ASSERT_EQ(fromPreset.frames(), input.frames());
        EXPECT_EQ(fromPreset.samples, readAudio(folder / "settings.wav").samples);
        EXPECT_NE(fromPreset.samples, input.samples);
    }
}

// The safety preset keeps a hot master's true peaks below -1 dBTP.
TEST(FactoryPresets, SafetyPresetHoldsTruePeaksBelowMinusOneDbtp) {
    ScratchFolder folder;
    for (const double drive : {1.0, 2.0}) {
        Audio input = testSignal(44100, 2, 22050);
        for (double& x : input.samples)
            x *= drive;
        writeAudio(folder / "in.wav", input);
        const auto result =
            runRender({"--preset", "Safety -1 dBTP", "--float", text(folder / "in.wav"), text(folder / "out.wav")});
        ASSERT_EQ(result.code, 0) << result.err;
        const Audio output = readAudio(folder / "out.wav");
        norvikrender::TruePeakMeter meter(output.channels);
        meter.process(output.samples.data(), output.frames());
        meter.flush();
        EXPECT_LE(norvikrender::decibels(meter.truePeak()), -1.0) << "drive " << drive;
    }
}

struct PresetCommandCase {
    const char* name;
    std::vector<std::string> arguments; // the input and output follow
    int code;
    const char* message; // in the error output, or in the summary when code is 0
};

TEST(FactoryPresets, ArePickedByNameOrRefusedWithTheInstalledNames) {
    ScratchFolder folder;
    writeAudio(folder / "in.wav", testSignal(48000, 1, 2000));
    const std::string safetyPath = text(presetPath(*openProduct(), "Safety -1 dBTP"));
    const PresetCommandCase cases[] = {
        {"any case", {"--preset", "sAFETY -1 DBtp"}, 0, "preset Safety -1 dBTP ("},
        {"with the extension", {"--preset", "Safety -1 dBTP.vstpreset"}, 0, "preset Safety -1 dBTP ("},
        {"unknown name", {"--preset", "Safety"}, 2,
         "no preset named \"Safety\"; installed: \"CD Master 16-bit\", \"Gentle Acoustic\""},
        {"and a preset file", {"--preset", "Safety -1 dBTP", "--load-preset", safetyPath}, 2,
         "--preset and --load-preset"},
        {"no name", {"--preset"}, 2, "--preset needs a value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments = c.arguments;
        if (arguments.back() != "--preset")
            arguments.insert(arguments.end(), {text(folder / "in.wav"), text(folder / "out.wav")});
        const auto result = runRender(arguments);
        EXPECT_EQ(result.code, c.code) << result.err;
        EXPECT_NE((c.code == 0 ? result.out : result.err).find(c.message), std::string::npos)
            << result.out << result.err;
        EXPECT_EQ(std::filesystem::exists(folder / "out.wav"), c.code == 0);
        std::filesystem::remove(folder / "out.wav");
    }
}

// --list-presets names each factory preset with what it is for and the file it loads.
TEST(FactoryPresets, AreListedWithTheirPurposeAndFile) {
    const auto result = runRender({"--list-presets"});
    ASSERT_EQ(result.code, 0) << result.err;
    const auto plugin = openProduct();
    for (const auto& preset : factoryPresets()) {
        const auto line = result.out.find("  " + preset.name + " ");
        ASSERT_NE(line, std::string::npos) << preset.name << "\n" << result.out;
        const auto next = result.out.find('\n', line);
        EXPECT_NE(result.out.substr(line, next - line).find(preset.purpose), std::string::npos) << result.out;
        const std::string fileLine = result.out.substr(next + 1, result.out.find('\n', next + 1) - next - 1);
        EXPECT_EQ(fileLine.find_first_not_of(' '), fileLine.find(text(presetPath(*plugin, preset.name))))
            << result.out;
    }
    EXPECT_EQ(result.out.find("not installed"), std::string::npos) << result.out;
}

} // namespace

#endif
