#include "render/render_command.h"

#include "render/batch_render.h"
#include "render/file_identity.h"
#include "render/install_places.h"
#include "render/file_render.h"
#include "render/parameter_catalog.h"
#include "render/plugin_host.h"
#include "render/preset_file.h"
#include "render/preset_search.h"
#include "render/progress_bar.h"
#include "render/render_options.h"
#include "render/render_summary.h"

#include "host/shared_library.h"

#include <optional>

namespace norvikrender {

namespace {

int fail(std::ostream& err, int code, const std::string& message) {
    err << programName << ": " << message << "\n";
    return code;
}

std::string quoted(const std::filesystem::path& path) {
    std::string text(1, '"');
    text.append(norvikhost::pathText(path)).push_back('"');
    return text;
}

// File arguments that lead to one file, by identity rather than spelling: the render
// would replace its own input, or the preset it loads, with audio, or write audio and
// preset over each other. False with the reason in error.
bool distinctFiles(const RenderOptions& options, std::string& error) {
    const bool fromFile = !options.demo;
    if (fromFile && sameFile(options.input, options.output)) {
        error = "OUTPUT " + quoted(options.output) + " is the INPUT file; the render would replace its own input";
        return false;
    }
    if (options.loadPreset && sameFile(*options.loadPreset, options.output)) {
        error = "OUTPUT " + quoted(options.output) + " is the --load-preset file; the audio would replace the preset";
        return false;
    }
    if (options.savePreset) {
        const std::string preset = "--save-preset " + quoted(*options.savePreset);
        if (fromFile && sameFile(*options.savePreset, options.input)) {
            error = preset + " is the INPUT file; the preset would replace the audio";
            return false;
        }
        if (sameFile(*options.savePreset, options.output)) {
            error = preset + " is the OUTPUT file; the preset would replace the audio";
            return false;
        }
    }
    if (options.report) {
        const std::string report = "--report " + quoted(*options.report);
        if (fromFile && sameFile(*options.report, options.input)) {
            error = report + " is the INPUT file; the page would replace the audio";
            return false;
        }
        if (sameFile(*options.report, options.output)) {
            error = report + " is the OUTPUT file; the page would replace the audio";
            return false;
        }
        if (options.loadPreset && sameFile(*options.report, *options.loadPreset)) {
            error = report + " is the --load-preset file; the page would replace the preset";
            return false;
        }
        if (options.savePreset && sameFile(*options.report, *options.savePreset)) {
            error = report + " is the --save-preset file; the page and the preset would replace each other";
            return false;
        }
    }
    return true;
}

// The module to load: --module, or the first of the renderer's candidates that exists.
struct ModuleChoice {
    std::filesystem::path path; // empty when none exists
    std::string notFound;       // then: the places searched
};

ModuleChoice chooseModule(const RenderOptions& options, const CommandEnvironment& env) {
    if (options.modulePath)
        return {*options.modulePath, {}};
    const auto candidates = moduleCandidates(env.programFolder, SystemFolders::current());
    for (const auto& candidate : candidates) {
        std::error_code ignored;
        if (std::filesystem::exists(candidate, ignored))
            return {candidate, {}};
    }
    std::string message = std::string("no plug-in module ") + moduleFileName + " found (give --module PATH); looked for";
    for (const auto& candidate : candidates)
        message += "\n  " + norvikhost::pathText(candidate);
    return {{}, message};
}

std::unique_ptr<PluginHost> openPlugin(const ModuleChoice& module, std::string& error) {
    if (module.path.empty()) {
        error = module.notFound;
        return nullptr;
    }
    return PluginHost::open(module.path, error);
}

std::vector<std::filesystem::path> pluginPresetFolders(const ModuleChoice& module, const std::string& vendor,
                                                       const std::string& className) {
    return presetFolders(module.path, vendor, className, SystemFolders::current());
}

// The preset --preset NAME names, in the plug-in's preset folders; false with the reason
// (and the names that are there) in error.
bool findNamedPreset(const std::string& name, const std::vector<std::filesystem::path>& folders, PresetFile& found,
                     std::string& error) {
    if (auto file = findPreset(folders, name)) {
        found = *file;
        return true;
    }
    std::string names;
    for (const auto& file : presetFiles(folders))
        names += (names.empty() ? "\"" : ", \"") + file.name + "\"";
    error = "no preset named \"" + name + "\"; " + (names.empty() ? std::string("none is installed") : "installed: " + names) +
            " (--list-presets shows where they are)";
    return false;
}

} // namespace

const char* versionText() { return NORVIK_VERSION_TEXT; }

int runRenderCommand(const std::vector<std::string>& arguments, const CommandEnvironment& env) {
    RenderOptions options;
    std::string error;
    if (!parseRenderOptions(arguments, options, error))
        return fail(env.err, exitBadInput, error);
    if (options.help) {
        env.out << usageText();
        return exitDone;
    }
    if (options.version) {
        // The product's one version number, from the build (cmake/ProductVersion.cmake).
        env.out << programName << " " << versionText() << "\n";
        return exitDone;
    }
    const ModuleChoice module = chooseModule(options, env);

    if (options.listParameters || options.listPresets) {
        auto plugin = openPlugin(module, error);
        if (!plugin)
            return fail(env.err, exitPlugin, error);
        if (options.listParameters) {
            const auto calls = plugin->mainThreadCalls();
            env.out << ParameterCatalog(plugin->controller()).listing();
        }
        if (options.listPresets)
            env.out << presetListing(pluginPresetFolders(module, plugin->vendor(), plugin->className()));
        return exitDone;
    }

    ModuleSource source(module.path, module.notFound);
    std::string presetText = options.loadPreset ? norvikhost::pathText(*options.loadPreset) : std::string();
    if (options.presetName) {
        // Where presets live depends on the module's vendor and class, so a named preset
        // needs the module first. Found, it is a --load-preset file like any other: read,
        // checked and kept apart from every file the command writes.
        const auto plugin = source.get(error);
        if (!plugin)
            return fail(env.err, exitPlugin, error);
        PresetFile found;
        if (!findNamedPreset(*options.presetName,
                             pluginPresetFolders(module, plugin->vendor(), plugin->className()), found, error))
            return fail(env.err, exitBadInput, error);
        options.loadPreset = found.path;
        presetText = found.name + " (" + norvikhost::pathText(found.path) + ")";
    }

    if (!options.outDir && !distinctFiles(options, error))
        return fail(env.err, exitBadInput, error);

    // The preset's container is read and checked completely before anything is written.
    std::vector<unsigned char> presetFile;
    PresetChunks presetChunks;
    if (options.loadPreset && (!readPresetFile(*options.loadPreset, presetFile, error) ||
                               !readPresetChunks(presetFile, presetChunks, error)))
        return fail(env.err, exitBadInput, "cannot load " + quoted(*options.loadPreset) + ": " + error);

    const CommandSetup setup{options, source, options.loadPreset ? &presetChunks : nullptr, env.cancel, presetText};
    if (options.outDir)
        return runBatch(setup, env);

    FileTask task;
    if (!options.demo)
        task.input = options.input;
    task.output = options.output;
    task.savePreset = options.savePreset;
    task.report = options.report;
    ProgressBar bar(env.err);
    const bool drawProgress = options.progress && env.errIsTerminal;
    const FileOutcome outcome = renderFile(setup, task, [&](const ProgressPoint& point) {
        if (drawProgress)
            bar.update(point);
    });
    bar.finish();
    if (outcome.code != exitDone)
        return fail(env.err, outcome.code, outcome.error);
    for (const auto& warning : outcome.warnings)
        env.err << programName << ": warning: " << warning << "\n";
    if (!options.quiet && outcome.facts) {
        env.out << renderSummary(*outcome.facts);
        if (outcome.target)
            env.out << targetSummary(*outcome.target);
        if (options.savePreset)
            env.out << "  preset          " << norvikhost::pathText(std::filesystem::absolute(*options.savePreset)) << "\n";
        if (options.report)
            env.out << "  report          " << norvikhost::pathText(std::filesystem::absolute(*options.report)) << "\n";
    }
    return exitDone;
}

} // namespace norvikrender
