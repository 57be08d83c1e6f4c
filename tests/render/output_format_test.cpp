// The sample format a render writes, for every input format and every output container.
#include "render_test_support.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace norvik::testing;
using norvikrender::AudioFileInfo;
using norvikrender::Container;
using norvikrender::SampleFormat;

constexpr SampleFormat pcm16 = SampleFormat::pcm16, pcm24 = SampleFormat::pcm24, pcm32 = SampleFormat::pcm32,
                       float32 = SampleFormat::float32, float64 = SampleFormat::float64;

struct InputFormat {
    const char* name;
    bool other; // 8-bit, companded, ADPCM
    SampleFormat sample;
};

// Rows: the input's samples; columns: what .wav, .aif and .flac get. The input's own
// container does not matter, so every row is tried from each.
TEST(OutputFormat, FollowsTheOutputsContainer) {
    const struct {
        InputFormat input;
        SampleFormat wav, aiff, flac;
    } table[] = {
        {{"16-bit", false, pcm16}, pcm16, pcm16, pcm16},
        {{"24-bit", false, pcm24}, pcm24, pcm24, pcm24},
        {{"32-bit", false, pcm32}, pcm32, pcm32, pcm24},
        {{"32-bit float", false, float32}, float32, float32, pcm24},
        {{"64-bit float", false, float64}, float64, float64, pcm24},
        {{"8-bit or companded", true, pcm24}, float32, float32, pcm24},
        {{"8-bit or companded", true, float32}, float32, float32, pcm24},
    };
    for (const auto& row : table) {
        for (const Container from : {Container::wav, Container::aiff, Container::flac}) {
            AudioFileInfo input;
            input.format = {from, row.input.sample};
            input.otherSample = row.input.other;
            const struct {
                const char* output;
                Container container;
                SampleFormat sample;
            } cells[] = {{"out.wav", Container::wav, row.wav},
                         {"out.AIFF", Container::aiff, row.aiff},
                         {"out.flac", Container::flac, row.flac},
                         {"out.raw", from, from == Container::wav ? row.wav : from == Container::aiff ? row.aiff : row.flac}};
            for (const auto& cell : cells) {
                const auto format = norvikrender::outputFormatFor(input, cell.output, false, 0);
                EXPECT_EQ(format.container, cell.container) << row.input.name << " from " << int(from) << " to " << cell.output;
                EXPECT_EQ(format.sample, cell.sample) << row.input.name << " from " << int(from) << " to " << cell.output;
                // --float asks for float whatever the input; FLAC then cannot take it.
                const auto asked = norvikrender::outputFormatFor(input, cell.output, true, 0);
                EXPECT_EQ(asked.sample, float32) << cell.output;
                std::string error;
                EXPECT_TRUE(norvikrender::canWriteFormat(format, error)) << row.input.name << " to " << cell.output;
                EXPECT_EQ(norvikrender::canWriteFormat(asked, error), cell.container != Container::flac) << cell.output;
            }
        }
    }
}

std::string le(std::uint32_t value, int bytes) {
    std::string text;
    for (int i = 0; i < bytes; ++i)
        text.push_back(static_cast<char>(value >> (8 * i)));
    return text;
}

// An 8-bit WAV file (unsigned samples) renders into each container: FLAC gets 24-bit PCM,
// the others 32-bit float, and every sample arrives (the probe at unity gain, latency kept).
TEST(OutputFormat, An8BitWavRendersToEveryContainer) {
    ScratchFolder folder;
    std::string samples;
    for (int i = 0; i < 600; ++i)
        samples.push_back(static_cast<char>(128 + ((i * 37) % 200) - 100));
    std::ofstream(folder / "in8.wav", std::ios::binary)
        << "RIFF" + le(36 + 600, 4) + "WAVE" + "fmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(44100, 4) + le(44100, 4) +
               le(1, 2) + le(8, 2) + "data" + le(600, 4) + samples;
    const struct {
        const char* output;
        Container container;
        SampleFormat sample;
    } cases[] = {{"out.flac", Container::flac, pcm24}, {"out.wav", Container::wav, float32},
                 {"out.aiff", Container::aiff, float32}};
    for (const auto& c : cases) {
        const auto result = runRender({"--module", text(probeModule()), "--quiet", "--no-latency-compensation",
                                       text(folder / "in8.wav"), text(folder / c.output)});
        ASSERT_EQ(result.code, 0) << c.output << ": " << result.err;
        const Audio output = readAudio(folder / c.output);
        EXPECT_EQ(output.format.container, c.container);
        EXPECT_EQ(output.format.sample, c.sample);
        ASSERT_EQ(output.samples.size(), 600u);
        for (std::size_t i = 0; i < 600; ++i)
            ASSERT_EQ(output.samples[i], (static_cast<unsigned char>(samples[i]) - 128) / 128.0) << c.output << " " << i;
    }
}

} // namespace
