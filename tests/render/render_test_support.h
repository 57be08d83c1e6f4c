#pragma once

#include "render/audio_file.h"
#include "render/progress_bar.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace norvik::testing {

// Where the test program finds the modules and the renderer: the build folder's top
// (render, NorvikQuenmarMasteringLimiter.vst3) and the probe built by the host tests.
std::filesystem::path buildRoot();
std::filesystem::path probeModule();
std::filesystem::path productModule();
// A renderer command line that loads the probe module (`--module` first).
std::vector<std::string> withProbe(std::vector<std::string> arguments);

// A fresh, empty folder for one test, removed by the destructor.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    const std::filesystem::path& path() const { return folder; }
    std::filesystem::path operator/(const std::string& name) const { return folder / name; }
    // Names of every entry in the folder, hidden ones included.
    std::vector<std::string> entries() const;
    // The same of any folder (none when it does not exist).
    static std::vector<std::string> entriesOf(const std::filesystem::path& folder);

private:
    std::filesystem::path folder;
};

struct Audio {
    int sampleRate = 48000;
    int channels = 2;
    std::vector<double> samples; // interleaved
    norvikrender::AudioFormat format;

    std::size_t frames() const { return channels ? samples.size() / static_cast<std::size_t>(channels) : 0; }
};

void writeAudio(const std::filesystem::path& path, const Audio& audio);
Audio readAudio(const std::filesystem::path& path);

// A deterministic test signal: two sines and a burst, peaking near -1 dBFS.
Audio testSignal(int sampleRate, int channels, std::size_t frames);

struct CommandResult {
    int code = -1;
    std::string out;
    std::string err;
};

// Runs the render command in-process with these arguments (the program folder is buildRoot()).
CommandResult runRender(const std::vector<std::string>& arguments);

// Renders one file as the command would for these arguments (INPUT OUTPUT or --demo, with
// --module; no --load-preset, no batch), calling hook at every progress point on the
// rendering thread: a test's way to act at a given moment of a render. err holds the
// outcome's error.
CommandResult renderWithHook(const std::vector<std::string>& arguments,
                             const std::function<void(const norvikrender::ProgressPoint&)>& hook);

std::string text(const std::filesystem::path& path);

} // namespace norvik::testing
