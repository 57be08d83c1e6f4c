#pragma once

#include "render/loudness_target.h"
#include "render/plugin_host.h"
#include "render/preset_file.h"
#include "render/progress_bar.h"
#include "render/render_options.h"
#include "render/render_summary.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace norvikrender {

// The plug-in module of one command, loaded when the first file needs it and then shared
// by every file (and every job of a batch).
class ModuleSource {
public:
    // An empty path stands for a module that was not found, for the reason given.
    explicit ModuleSource(std::filesystem::path path, std::string notFound = {})
        : path_(std::move(path)), failure(std::move(notFound)) {}
    // The module, or nullptr with the reason in error (the same reason for every caller).
    std::shared_ptr<const PluginModule> get(std::string& error);
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    std::mutex mutex;
    bool tried = false;
    std::shared_ptr<const PluginModule> module;
    std::string failure;
};

// What stays the same for every file of one command.
struct CommandSetup {
    const RenderOptions& options;
    ModuleSource& module;
    const PresetChunks* preset = nullptr; // the --load-preset file, read and checked
    const std::atomic<bool>* cancel = nullptr;
    std::string presetText;               // how the summary names that preset
};

struct FileTask {
    std::filesystem::path input; // empty: the built-in demo
    std::filesystem::path output;
    std::optional<std::filesystem::path> savePreset;
    std::optional<std::filesystem::path> report; // the render's report page
};

struct FileOutcome {
    int code = 0;                        // an ExitCode
    std::string error;                   // why it failed (when code is not 0)
    std::vector<std::string> warnings;   // a reached-for target out of reach, and the like
    std::optional<SummaryFacts> facts;   // the render's facts (when it completed)
    std::optional<TargetReport> target;  // with --target-lufs
};

// Reports a file's progress.
using FileProgress = std::function<void(const ProgressPoint& point)>;

// Renders one file (or the demo) as the command's options say: checks the input, the
// output format and location, creates the temporary files, makes a plug-in instance,
// searches the loudness target when asked, renders, writes the report page when asked
// (render_report.h) and commits. A refusal, failure or interruption at any point leaves
// no file; the outcome says why.
FileOutcome renderFile(const CommandSetup& setup, const FileTask& task, const FileProgress& progress);

} // namespace norvikrender
