// FLAC streams whose header leaves the length open or gives another length than the
// stream holds: the renderer reads the stream to its end (libsndfile alone stops at the
// header's count, or reports an open one as its largest count). The Windows build reads
// no FLAC yet.
#if !defined(_WIN32)
#include "render_test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

using namespace norvik::testing;

constexpr std::size_t streamFrames = 30000;

std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The bytes with STREAMINFO's 36-bit frame count set to frames: it starts in the low four
// bits of the block's 14th byte, after "fLaC" and the block's 4-byte head.
std::string withCount(std::string bytes, std::uint64_t frames) {
    bytes[21] = static_cast<char>((bytes[21] & 0xF0) | ((frames >> 32) & 0x0F));
    for (int i = 0; i < 4; ++i)
        bytes[22 + i] = static_cast<char>(frames >> (8 * (3 - i)));
    return bytes;
}

class FlacLength : public ::testing::Test {
protected:
    void SetUp() override {
        Audio audio = testSignal(44100, 2, streamFrames);
        audio.format = {norvikrender::Container::flac, norvikrender::SampleFormat::pcm16};
        writeAudio(folder / "whole.flac", audio);
        bytes = fileBytes(folder / "whole.flac");
        ASSERT_EQ(withCount(bytes, streamFrames), bytes) << "the count lies where the test patches it";
        ASSERT_EQ(render(folder / "whole.flac", folder / "whole.wav").code, 0);
        reference = readAudio(folder / "whole.wav");
        ASSERT_EQ(reference.frames(), streamFrames);
    }

    CommandResult render(const std::filesystem::path& input, const std::filesystem::path& output) {
        return runRender({"--module", text(probeModule()), "--quiet", text(input), text(output)});
    }

    ScratchFolder folder;
    std::string bytes;
    Audio reference;
};

// Open (0) and short counts render the whole stream, sample for sample as the file with
// the right count; a count beyond the stream is a truncated file.
TEST_F(FlacLength, TheStreamDecidesItsLength) {
    for (const std::uint64_t count : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{20000}}) {
        const auto input = folder / ("count-" + std::to_string(count) + ".flac");
        std::ofstream(input, std::ios::binary) << withCount(bytes, count);
        const auto result = render(input, folder / "out.wav");
        ASSERT_EQ(result.code, 0) << count << ": " << result.err;
        EXPECT_EQ(readAudio(folder / "out.wav").samples, reference.samples) << count;
    }
    const auto longer = folder / "longer.flac";
    std::ofstream(longer, std::ios::binary) << withCount(bytes, 40000);
    const auto result = render(longer, folder / "cut.wav");
    EXPECT_EQ(result.code, 1) << result.err;
    EXPECT_NE(result.err.find("it ends after 30000 of the 40000 frames its header promises"), std::string::npos)
        << result.err;
    EXPECT_FALSE(std::filesystem::exists(folder / "cut.wav"));
}

// The search of a loudness target renders excerpts of a long file and seeks to them: a
// stream of open length seeks as one with its count.
TEST_F(FlacLength, AnOpenStreamSeeksLikeACountedOne) {
    std::ofstream(folder / "open.flac", std::ios::binary) << withCount(bytes, 0);
    std::string error;
    auto open = norvikrender::openAudioReader(folder / "open.flac", error);
    auto counted = norvikrender::openAudioReader(folder / "whole.flac", error);
    ASSERT_TRUE(open && counted) << error;
    ASSERT_EQ(open->info().frames, static_cast<std::int64_t>(streamFrames));
    for (const std::int64_t at : {std::int64_t{25000}, std::int64_t{7}, std::int64_t{29990}}) {
        std::vector<double> fromOpen(20), fromCounted(20);
        ASSERT_TRUE(open->seek(at) && counted->seek(at)) << at;
        ASSERT_EQ(open->read(fromOpen.data(), 10), 10) << at;
        ASSERT_EQ(counted->read(fromCounted.data(), 10), 10) << at;
        EXPECT_EQ(fromOpen, fromCounted) << at;
    }
    EXPECT_TRUE(open->seek(static_cast<std::int64_t>(streamFrames)));
    std::vector<double> after(2);
    EXPECT_EQ(open->read(after.data(), 1), 0);
}

} // namespace
#endif
