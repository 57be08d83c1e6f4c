#include "render_test_support.h"

#include "render/file_render.h"
#include "render/render_command.h"
#include "render/render_options.h"

#include "host/shared_library.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <numbers>
#include <sstream>

#if defined(_WIN32)
#include <process.h>
#else
#include <unistd.h>
#endif

namespace norvik::testing {

std::filesystem::path buildRoot() {
    // The test program lives in <build>/tests/render.
    return norvikhost::executablePath().parent_path().parent_path().parent_path();
}

std::filesystem::path probeModule() { return buildRoot() / "tests" / "host" / "norvik_probe.vst3"; }

std::filesystem::path productModule() { return buildRoot() / "NorvikQuenmarMasteringLimiter.vst3"; }

std::string text(const std::filesystem::path& path) { return norvikhost::pathText(path); }

std::vector<std::string> withProbe(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--module", text(probeModule())});
    return arguments;
}

ScratchFolder::ScratchFolder() {
    static std::atomic<int> serial{0};
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps test programs that run at the same time (other build folders)
    // out of each other's folders.
#if defined(_WIN32)
    const int process = _getpid();
#else
    const int process = static_cast<int>(getpid());
#endif
    const std::string name = std::string("norvik-render-") + std::to_string(process) + "-" +
                             (info ? info->name() : "test") + "-" + std::to_string(serial++);
    folder = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

std::vector<std::string> ScratchFolder::entries() const { return entriesOf(folder); }

std::vector<std::string> ScratchFolder::entriesOf(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        names.push_back(text(entry.path().filename()));
    return names;
}

void writeAudio(const std::filesystem::path& path, const Audio& audio) {
    std::string error;
    auto writer = norvikrender::createAudioWriter(path, audio.sampleRate, audio.channels, audio.format, error);
    ASSERT_TRUE(writer) << error;
    ASSERT_TRUE(writer->write(audio.samples.data(), static_cast<std::int64_t>(audio.frames())));
    ASSERT_TRUE(writer->finish());
}

Audio readAudio(const std::filesystem::path& path) {
    std::string error;
    auto reader = norvikrender::openAudioReader(path, error);
    Audio audio;
    EXPECT_TRUE(reader) << text(path) << ": " << error;
    if (!reader)
        return audio;
    audio.sampleRate = reader->info().sampleRate;
    audio.channels = reader->info().channels;
    audio.format = reader->info().format;
    audio.samples.resize(static_cast<std::size_t>(reader->info().frames) * static_cast<std::size_t>(audio.channels));
    EXPECT_EQ(reader->read(audio.samples.data(), reader->info().frames), reader->info().frames);
    return audio;
}

Audio testSignal(int sampleRate, int channels, std::size_t frames) {
    Audio audio;
    audio.sampleRate = sampleRate;
    audio.channels = channels;
    audio.format = {norvikrender::Container::wav, norvikrender::SampleFormat::float32};
    audio.samples.resize(frames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        const double burst = (i / 4000) % 3 == 1 ? 0.45 : 0.1;
        for (int c = 0; c < channels; ++c) {
            const double f = c == 0 ? 220.0 : 331.0;
            audio.samples[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] =
                0.4 * std::sin(2 * std::numbers::pi * f * t) + burst * std::sin(2 * std::numbers::pi * 3100 * t);
        }
    }
    return audio;
}

CommandResult runRender(const std::vector<std::string>& arguments) {
    std::ostringstream out, err;
    const norvikrender::CommandEnvironment environment{out, err, false, nullptr, buildRoot()};
    CommandResult result;
    result.code = norvikrender::runRenderCommand(arguments, environment);
    result.out = out.str();
    result.err = err.str();
    return result;
}

CommandResult renderWithHook(const std::vector<std::string>& arguments,
                             const std::function<void(const norvikrender::ProgressPoint&)>& hook) {
    norvikrender::RenderOptions options;
    CommandResult result;
    if (!norvikrender::parseRenderOptions(arguments, options, result.err)) {
        ADD_FAILURE() << result.err;
        return result;
    }
    EXPECT_TRUE(options.modulePath && !options.loadPreset && !options.outDir) << "not for these arguments";
    norvikrender::ModuleSource module(options.modulePath.value_or(productModule()));
    const norvikrender::CommandSetup setup{options, module, nullptr, nullptr, {}};
    norvikrender::FileTask task;
    if (!options.demo)
        task.input = options.input;
    task.output = options.output;
    task.savePreset = options.savePreset;
    const auto outcome = norvikrender::renderFile(setup, task, hook);
    result.code = outcome.code;
    result.err = outcome.error;
    return result;
}

} // namespace norvik::testing
