// Audio files cut short: the frames their header promises and the frames they hold.
#include "render_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace norvik::testing;
using norvikrender::Container;
using norvikrender::SampleFormat;

struct TruncatedCase {
    const char* name;
    Container container;
    SampleFormat sample;
    int frameBytes; // 0: compressed, the count read is not known in advance
};

// A file whose tail is gone fails (exit 1) with its name and both counts, and leaves no
// output; the same file complete renders.
TEST(TruncatedInput, FailsNamingTheFileAndBothCounts) {
    const TruncatedCase cases[] = {
        {"in.wav", Container::wav, SampleFormat::pcm16, 4},
        {"in24.wav", Container::wav, SampleFormat::pcm24, 6},
        {"float.wav", Container::wav, SampleFormat::float32, 8},
        {"in.aiff", Container::aiff, SampleFormat::pcm16, 4},
        {"in.flac", Container::flac, SampleFormat::pcm16, 0},
    };
    constexpr std::size_t frames = 44100;
    constexpr std::size_t kept = 239;
    for (const auto& c : cases) {
        ScratchFolder folder;
        Audio audio = testSignal(44100, 2, frames);
        audio.format = {c.container, c.sample};
        const auto path = folder / c.name;
        writeAudio(path, audio);
        const auto arguments = [&](const char* output) {
            return std::vector<std::string>{"--module", text(probeModule()), "--quiet", text(path),
                                            text(folder / output)};
        };
        ASSERT_EQ(runRender(arguments("whole.wav")).code, 0) << c.name;

        const auto size = std::filesystem::file_size(path);
        // WAV and AIFF keep their samples at the end; FLAC is cut in the middle.
        std::filesystem::resize_file(path, c.frameBytes ? size - (frames - kept) * static_cast<std::size_t>(c.frameBytes)
                                                        : size / 2);
        const auto before = folder.entries();
        const auto result = runRender(arguments("cut.wav"));
        EXPECT_EQ(result.code, 1) << c.name << ": " << result.err;
        std::string counts = c.frameBytes ? std::to_string(kept) : std::string();
        counts.append(" of the 44100 frames its header promises; no output written");
        EXPECT_NE(result.err.find("cannot read \"" + text(path) + "\": "), std::string::npos) << result.err;
        EXPECT_NE(result.err.find(counts), std::string::npos) << result.err;
        EXPECT_EQ(folder.entries(), before) << c.name;
    }
}

} // namespace
