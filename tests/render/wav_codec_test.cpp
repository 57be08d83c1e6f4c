#include "render_test_support.h"

#include "render/wav_codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

namespace {

using namespace norvik::testing;
using norvikrender::SampleFormat;

struct FormatCase {
    SampleFormat sample;
    int bits; // 0 for float formats
};

class WavCodecFormats : public ::testing::TestWithParam<FormatCase> {};

// Values on the format's grid come back exactly; full scale clips to the largest step
// instead of wrapping; NaN is written as 0 by integer formats.
TEST_P(WavCodecFormats, WritesAndReadsBackEverySampleExactly) {
    const FormatCase format = GetParam();
    ScratchFolder folder;
    const auto path = folder / "codec.wav";
    const double step = format.bits ? std::ldexp(1.0, 1 - format.bits) : 0.0;
    std::vector<double> samples = {0.0, 0.5, -0.5, -1.0, 0.25 + step, -0.75 - step, 1e-3, -1e-3};
    if (format.bits == 0)
        samples.push_back(1.7); // float formats keep values beyond full scale
    {
        std::string error;
        auto writer = norvikrender::createWavWriter(path, 44100, 2, format.sample, error);
        ASSERT_TRUE(writer) << error;
        ASSERT_TRUE(writer->write(samples.data(), static_cast<std::int64_t>(samples.size() / 2)));
        const double extremes[2] = {1.0, std::numeric_limits<double>::quiet_NaN()};
        ASSERT_TRUE(writer->write(extremes, 1));
        ASSERT_TRUE(writer->finish());
    }
    std::string error;
    auto reader = norvikrender::openWavReader(path, error);
    ASSERT_TRUE(reader) << error;
    EXPECT_EQ(reader->info().sampleRate, 44100);
    EXPECT_EQ(reader->info().channels, 2);
    EXPECT_EQ(reader->info().format.sample, format.sample);
    const std::size_t frames = samples.size() / 2 + 1;
    ASSERT_EQ(reader->info().frames, static_cast<std::int64_t>(frames));
    std::vector<double> back(frames * 2);
    ASSERT_EQ(reader->read(back.data(), static_cast<std::int64_t>(frames)), static_cast<std::int64_t>(frames));
    EXPECT_EQ(reader->read(back.data(), 1), 0);
    for (std::size_t i = 0; i + 2 < back.size(); ++i) {
        const double expected = format.sample == SampleFormat::float32 ? static_cast<float>(samples[i]) : samples[i];
        EXPECT_EQ(back[i], format.bits ? std::nearbyint(expected / step) * step : expected) << i;
    }
    if (format.bits) {
        EXPECT_EQ(back[back.size() - 2], 1.0 - step);
        EXPECT_EQ(back.back(), 0.0);
    } else {
        EXPECT_EQ(back[back.size() - 2], 1.0);
        EXPECT_TRUE(std::isnan(back.back()));
    }
}

INSTANTIATE_TEST_SUITE_P(All, WavCodecFormats,
                         ::testing::Values(FormatCase{SampleFormat::pcm16, 16}, FormatCase{SampleFormat::pcm24, 24},
                                           FormatCase{SampleFormat::pcm32, 32}, FormatCase{SampleFormat::float32, 0},
                                           FormatCase{SampleFormat::float64, 0}));

void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string le32(std::uint32_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}
std::string le16(std::uint16_t v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }

std::string fmtChunk(std::uint16_t tag, std::uint16_t channels, std::uint16_t bits, std::uint16_t blockAlign) {
    return "fmt " + le32(16) + le16(tag) + le16(channels) + le32(48000) + le32(48000u * blockAlign) + le16(blockAlign) +
           le16(bits);
}

TEST(WavCodec, RefusesFilesItCannotReadWithAReason) {
    ScratchFolder folder;
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    const std::string pcm16 = fmtChunk(1, 2, 16, 4);
    const Case cases[] = {
        {"text.wav", "hello, this is not audio", "not a WAV file"},
        {"nodata.wav", "RIFF" + le32(40) + "WAVE" + pcm16, "no data chunk"},
        {"eightbit.wav", "RIFF" + le32(44) + "WAVE" + fmtChunk(1, 1, 8, 1) + "data" + le32(0), "unsupported"},
        {"inconsistent.wav", "RIFF" + le32(44) + "WAVE" + fmtChunk(1, 2, 16, 3) + "data" + le32(0), "block align is 3"},
        {"dataFirst.wav", "RIFF" + le32(44) + "WAVE" + "data" + le32(0) + pcm16, "before its format"},
    };
    for (const auto& c : cases) {
        writeBytes(folder / c.name, c.bytes);
        std::string error;
        EXPECT_FALSE(norvikrender::openWavReader(folder / c.name, error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
    std::string error;
    EXPECT_FALSE(norvikrender::openWavReader(folder / "missing.wav", error));
    EXPECT_EQ(error, "no such file");
}

// The header holds the frame size in 16 bits and the bytes per second in 32: a file whose
// header could not say what it holds is refused before anything is written, and the
// largest that fits is written and read back.
TEST(WavCodec, WritesOnlyWhatItsHeaderCanHold) {
    ScratchFolder folder;
    const struct {
        int rate;
        int channels;
        SampleFormat sample;
        bool fits;
    } cases[] = {
        {2147483647, 2, SampleFormat::pcm16, false}, // 2^33 bytes per second
        {536870911, 2, SampleFormat::float32, true}, // 2^32 - 8 bytes per second
        {44100, 8192, SampleFormat::float64, false}, // frames of 65536 bytes
        {44100, 8191, SampleFormat::float64, true},
        {44100, 0, SampleFormat::pcm16, false},
    };
    for (const auto& c : cases) {
        const std::string name = std::to_string(c.rate) + "-" + std::to_string(c.channels) + ".wav";
        std::string error;
        auto writer = norvikrender::createWavWriter(folder / name, c.rate, c.channels, c.sample, error);
        ASSERT_EQ(writer != nullptr, c.fits) << name << ": " << error;
        if (!c.fits) {
            EXPECT_NE(error.find("cannot hold"), std::string::npos) << error;
            continue;
        }
        const std::vector<double> frame(static_cast<std::size_t>(c.channels), 0.5);
        ASSERT_TRUE(writer->write(frame.data(), 1) && writer->finish()) << name;
        auto reader = norvikrender::openWavReader(folder / name, error);
        ASSERT_TRUE(reader) << name << ": " << error;
        EXPECT_EQ(reader->info().sampleRate, c.rate);
        EXPECT_EQ(reader->info().channels, c.channels);
        EXPECT_EQ(reader->info().frames, 1);
    }
}

// Recorders that stream leave the data size open; the reader takes the whole frames the
// file holds, and skips unknown chunks (with their pad byte) before the data.
TEST(WavCodec, ReadsOpenSizedDataAndSkipsOtherChunks) {
    ScratchFolder folder;
    const std::string data = le16(0x4000) + le16(0xC000) + le16(0x0001) + le16(0xFFFF) + "x";
    writeBytes(folder / "stream.wav",
               "RIFF" + le32(0xFFFFFFFF) + "WAVE" + "LIST" + le32(3) + "abc" + std::string(1, '\0') +
                   fmtChunk(1, 2, 16, 4) + "data" + le32(0xFFFFFFFF) + data);
    std::string error;
    auto reader = norvikrender::openWavReader(folder / "stream.wav", error);
    ASSERT_TRUE(reader) << error;
    ASSERT_EQ(reader->info().frames, 2);
    std::vector<double> samples(4);
    ASSERT_EQ(reader->read(samples.data(), 2), 2);
    EXPECT_EQ(samples, (std::vector<double>{0.5, -0.5, 1.0 / 32768, -1.0 / 32768}));
}

// A data chunk that promises more than the file holds is truncated: the header's count
// stays, and reading gives the whole frames present, then nothing.
TEST(WavCodec, ATruncatedFileReadsShortOfItsPromise) {
    std::string data;
    for (int i = 0; i < 61 * 4 + 3; ++i)
        data.push_back(static_cast<char>(i));
    auto bytes = std::make_unique<std::istringstream>("RIFF" + le32(0) + "WAVE" + fmtChunk(1, 2, 16, 4) + "data" +
                                                      le32(100 * 4) + data);
    std::string error;
    auto reader = norvikrender::openWavReader(std::move(bytes), error);
    ASSERT_TRUE(reader) << error;
    EXPECT_EQ(reader->info().frames, 100);
    std::vector<double> samples(200);
    EXPECT_EQ(reader->read(samples.data(), 40), 40);
    EXPECT_EQ(reader->read(samples.data(), 60), 21);
    EXPECT_EQ(samples[0], static_cast<std::int16_t>(160 | 161 << 8) / 32768.0); // frame 40's first bytes
    EXPECT_EQ(reader->read(samples.data(), 60), 0);
}

// Our codec and libsndfile agree on the file and on the scaling, in both directions.
TEST(WavCodec, AgreesWithTheLibsndfileBackend) {
    ScratchFolder folder;
    Audio audio = testSignal(48000, 2, 300);
    for (const auto sample : {SampleFormat::pcm16, SampleFormat::pcm24, SampleFormat::pcm32, SampleFormat::float32,
                              SampleFormat::float64}) {
        audio.format = {norvikrender::Container::wav, sample};
        const auto ours = folder / "ours.wav";
        std::string error;
        auto writer = norvikrender::createWavWriter(ours, 48000, 2, sample, error);
        ASSERT_TRUE(writer);
        ASSERT_TRUE(writer->write(audio.samples.data(), 300));
        ASSERT_TRUE(writer->finish());
        const auto theirs = folder / "theirs.wav";
        writeAudio(theirs, audio);
        const Audio viaLibrary = readAudio(ours);
        auto reader = norvikrender::openWavReader(theirs, error);
        ASSERT_TRUE(reader) << error;
        std::vector<double> viaOurs(audio.samples.size());
        ASSERT_EQ(reader->read(viaOurs.data(), 300), 300);
        EXPECT_EQ(viaLibrary.samples, viaOurs);
        EXPECT_EQ(viaLibrary.format.sample, sample);
    }
}

} // namespace
