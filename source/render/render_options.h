#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace norvikrender {

struct RenderOptions {
    bool help = false;
    bool version = false;
    bool listParameters = false;
    bool listPresets = false;
    bool demo = false;            // render the built-in demo instead of an input file
    double demoSeconds = 8.0;
    std::filesystem::path input;  // empty for the demo
    std::filesystem::path output; // empty: the default demo output
    std::optional<std::filesystem::path> modulePath;
    std::vector<std::string> assignments; // "NAME=VALUE"
    std::optional<std::filesystem::path> loadPreset;
    std::optional<std::string> presetName; // --preset: a preset found in the preset folders
    std::optional<std::filesystem::path> savePreset;
    int blockSize = 512;
    bool wide = false;
    bool floatOutput = false;
    // --bits: the PCM word length written (16, 24 or 32); 0 keeps the input's. With
    // floatOutput only 32 goes: --float --bits 32 is 32-bit float.
    int bits = 0;
    bool compensateLatency = true;
    bool progress = true;
    bool quiet = false;
    // Mastering to a loudness target: integrated loudness (LUFS) and the true peak (dBTP)
    // the output must not exceed.
    std::optional<double> targetLufs;
    double truePeakMax = -1.0;
    // Batch: every input into this folder, `jobs` at once (0: one per core).
    std::optional<std::filesystem::path> outDir;
    std::vector<std::filesystem::path> inputs;
    int jobs = 0;
    // A report page of the render (HTML); in a batch a folder of them with an index.
    std::optional<std::filesystem::path> report;
    std::optional<std::filesystem::path> reportDir;
};

// What --target-lufs and --true-peak-max take.
constexpr double minTargetLufs = -60.0;
constexpr double maxTargetLufs = 0.0;
constexpr double minTruePeakMax = -30.0;
constexpr double maxTruePeakMax = 0.0;
constexpr int maxJobs = 64;

// Where the demo goes when no OUTPUT is given (relative to the working folder).
inline const char* defaultDemoOutput = "demo-limited.wav";

constexpr int minBlockSize = 1;
constexpr int maxBlockSize = 1048576;

// Parses the arguments after the program name; false with the reason in error and the
// options as they were.
bool parseRenderOptions(const std::vector<std::string>& arguments, RenderOptions& options, std::string& error);

// The --help text.
std::string usageText();

// A path from UTF-8 text (command-line arguments arrive as UTF-8 on every platform).
std::filesystem::path pathFromUtf8(const std::string& text);

} // namespace norvikrender
