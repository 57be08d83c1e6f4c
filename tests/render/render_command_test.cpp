// The render command in-process against the probe module, a plug-in that multiplies by its
// "Gain" parameter and reports a latency of 5 frames without delaying anything: what the
// renderer drops and flushes shows in the output directly.
#include "render_test_support.h"

#include "render/render_command.h"
#include "render/render_summary.h"
#include "render/signal_meters.h"

#include "support/allocation_counter.h"

#include "public.sdk/source/common/memorystream.h"
#include "public.sdk/source/vst/vstpresetfile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <numbers>

namespace {

using namespace norvik::testing;
using norvikrender::Container;
using norvikrender::SampleFormat;

constexpr std::size_t probeLatency = 5;

struct LoopCase {
    int blockSize;
    bool wide;
    bool compensate;
    std::size_t frames = 1000; // beyond 16384 + 48000: chunks of nothing but input
};

class RenderLoop : public ::testing::TestWithParam<LoopCase> {};

TEST_P(RenderLoop, DeliversGainAtTheFirstFrameAndKeepsTheLength) {
    const LoopCase c = GetParam();
    ScratchFolder folder;
    const Audio input = testSignal(48000, 2, c.frames);
    writeAudio(folder / "in.wav", input);
    std::vector<std::string> arguments = {"--set", "Gain=0.5", "--block-size", std::to_string(c.blockSize),
                                          text(folder / "in.wav"), text(folder / "out.wav")};
    if (c.wide)
        arguments.push_back("--double");
    if (!c.compensate)
        arguments.push_back("--no-latency-compensation");
    const auto result = runRender(withProbe(arguments));
    ASSERT_EQ(result.code, 0) << result.err;

    const Audio output = readAudio(folder / "out.wav");
    EXPECT_EQ(output.format.sample, SampleFormat::float32);
    ASSERT_EQ(output.frames(), input.frames());
    // Compensation drops the first 5 frames (here real audio, as the probe does not delay)
    // and flushes 5 frames of silence at the end.
    const std::size_t shift = c.compensate ? probeLatency : 0;
    for (std::size_t i = 0; i < output.samples.size(); ++i) {
        const std::size_t from = i + shift * 2;
        const double x = from < input.samples.size() ? input.samples[from] : 0.0;
        const double expected = c.wide ? static_cast<float>(x * 0.5) : static_cast<float>(static_cast<float>(x) * 0.5);
        ASSERT_EQ(output.samples[i], expected) << "sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, RenderLoop,
                         ::testing::Values(LoopCase{512, false, true}, LoopCase{1, false, true}, LoopCase{3, true, true},
                                           LoopCase{4096, false, true}, LoopCase{64, false, false},
                                           LoopCase{64, true, false}, LoopCase{512, false, true, 70001},
                                           LoopCase{333, true, true, 70001}, LoopCase{4096, false, false, 70001}));

// 16-bit audio through unity gain comes out bit for bit, in 16 bit; --float and another
// container's extension change the output format.
TEST(RenderCommand, KeepsTheInputFormatAndEverySample) {
    ScratchFolder folder;
    Audio input = testSignal(44100, 1, 700);
    input.format = {Container::wav, SampleFormat::pcm16};
    writeAudio(folder / "in.wav", input);
    const Audio stored = readAudio(folder / "in.wav");

    auto result = runRender(withProbe({"--no-latency-compensation", text(folder / "in.wav"), text(folder / "same.wav")}));
    ASSERT_EQ(result.code, 0) << result.err;
    const Audio same = readAudio(folder / "same.wav");
    EXPECT_EQ(same.format.sample, SampleFormat::pcm16);
    EXPECT_EQ(same.sampleRate, 44100);
    EXPECT_EQ(same.channels, 1);
    EXPECT_EQ(same.samples, stored.samples);

    result = runRender(withProbe({"--float", text(folder / "in.wav"), text(folder / "float.wav")}));
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(readAudio(folder / "float.wav").format.sample, SampleFormat::float32);

    result = runRender(withProbe({text(folder / "in.wav"), text(folder / "out.flac")}));
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(readAudio(folder / "out.flac").format.container, Container::flac);
}

TEST(RenderCommand, RendersAnEmptyFileToAnEmptyFile) {
    ScratchFolder folder;
    Audio empty = testSignal(48000, 2, 0);
    writeAudio(folder / "in.wav", empty);
    const auto result = runRender(withProbe({"--set", "Gain=0.5", text(folder / "in.wav"), text(folder / "out.wav")}));
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(readAudio(folder / "out.wav").frames(), 0u);
}

TEST(RenderCommand, RendersTheDemoAndReportsWhereAndHow) {
    ScratchFolder folder;
    const auto result = runRender(withProbe({"--demo", text(folder / "demo.wav"), "--demo-seconds", "1.5"}));
    ASSERT_EQ(result.code, 0) << result.err;
    const Audio demo = readAudio(folder / "demo.wav");
    EXPECT_EQ(demo.channels, 2);
    EXPECT_EQ(demo.sampleRate, 44100);
    EXPECT_EQ(demo.frames(), 66150u);
    EXPECT_NE(result.out.find("built-in demo -> " + text(std::filesystem::absolute(folder / "demo.wav"))),
              std::string::npos)
        << result.out;
    for (const char* line : {"latency         5 frames", "sample rate     44100 Hz", "channels        2 (stereo)",
                             "duration        1.500 s", "input peak      -0.20 dBFS", "true peak (4x)", "real-time"})
        EXPECT_NE(result.out.find(line), std::string::npos) << line << "\n" << result.out;
}

// The summary's loudness and true peak of input and output, on sines whose figures the
// standard gives: at unity gain both read the same; at gain 0.5 the output reads 6.02 dB
// lower.
TEST(RenderCommand, ReportsLoudnessAndTruePeakOfInputAndOutput) {
    ScratchFolder folder;
    const struct {
        int channels;
        double gain;
        double inputLufs;
        double outputLufs;
    } cases[] = {{2, 1.0, -20.0, -20.0}, {1, 1.0, -23.01, -23.01}, {2, 0.5, -20.0, -26.02}};
    for (const auto& c : cases) {
        Audio sine = testSignal(48000, c.channels, 5 * 48000);
        for (std::size_t i = 0; i < sine.frames(); ++i)
            for (int ch = 0; ch < c.channels; ++ch)
                sine.samples[i * static_cast<std::size_t>(c.channels) + static_cast<std::size_t>(ch)] =
                    0.1 * std::sin(2 * std::numbers::pi * 1000 * static_cast<double>(i) / 48000);
        writeAudio(folder / "sine.wav", sine);
        const auto result = runRender(withProbe({"--set", "Gain=" + std::to_string(c.gain), text(folder / "sine.wav"),
                                                 text(folder / "out.wav")}));
        ASSERT_EQ(result.code, 0) << result.err;
        auto figure = [&](const std::string& label) {
            const auto at = result.out.find(label);
            EXPECT_NE(at, std::string::npos) << label << "\n" << result.out;
            return at == std::string::npos ? 0.0 : std::stod(result.out.substr(at + label.size()));
        };
        EXPECT_NEAR(figure("input loudness  "), c.inputLufs, 0.02) << result.out;
        EXPECT_NEAR(figure("output loudness "), c.outputLufs, 0.02) << result.out;
        EXPECT_NEAR(figure("dBFS sample, "), -20.0, 0.01) << result.out; // the input's true peak
        EXPECT_NE(result.out.find("0.0 LU range"), std::string::npos) << result.out;
    }
}

// The summary's lines of a signal's figures, as the renderer prints them, from the file.
std::string figureLines(const char* which, const std::filesystem::path& path) {
    const Audio audio = readAudio(path);
    norvikrender::SignalMeters meters(audio.sampleRate, audio.channels);
    meters.process(audio.samples.data(), audio.frames());
    const norvikrender::LevelFigures figures = meters.finish();
    char range[32];
    std::snprintf(range, sizeof range, "%.1f LU", figures.range);
    auto head = [&](const char* what) {
        std::string text = std::string(which) + " " + what;
        text.resize(16, ' ');
        return text;
    };
    return head("peak") + norvikrender::levelText(figures.samplePeak, "dBFS") + " sample, " +
           norvikrender::levelText(figures.truePeak, "dBTP") + " true peak (4x)\n  " + head("loudness") +
           norvikrender::decibelText(figures.integrated, "LUFS") + " integrated, " + range + " range\n";
}

// --quiet measures nothing, but writes the same samples as a render with a summary, single
// or batch; and the summary's figures are those of the files themselves (every chunk
// metered once, in order, while the render goes on).
TEST(RenderCommand, QuietWritesTheSameSamplesAndTheSummaryMeasuresTheFiles) {
    ScratchFolder folder;
    Audio input = testSignal(44100, 2, 5 * 44100);
    for (std::size_t i = 0; i < input.frames(); ++i) {
        const double level = i < 2 * 44100 ? 0.3 : 1.0; // a quiet start, so the loudness has a range
        input.samples[2 * i] *= level;
        input.samples[2 * i + 1] *= level;
    }
    writeAudio(folder / "in.wav", input);
    for (const bool quiet : {false, true}) {
        std::vector<std::string> arguments = {"--set", "Gain=0.8", "--block-size", "300"};
        if (quiet)
            arguments.push_back("--quiet");
        auto single = arguments;
        single.insert(single.end(), {text(folder / "in.wav"), text(folder / (quiet ? "quiet.wav" : "out.wav"))});
        const auto result = runRender(withProbe(single));
        ASSERT_EQ(result.code, 0) << result.err;
        auto batch = arguments;
        batch.insert(batch.end(), {text(folder / "in.wav"), "--out-dir", text(folder / (quiet ? "quiet" : "batch"))});
        const auto batchResult = runRender(withProbe(batch));
        ASSERT_EQ(batchResult.code, 0) << batchResult.err;
        if (quiet) {
            EXPECT_EQ(result.out + batchResult.out, "");
            continue;
        }
        EXPECT_NE(result.out.find(figureLines("input", folder / "in.wav")), std::string::npos) << result.out;
        EXPECT_NE(result.out.find(figureLines("output", folder / "out.wav")), std::string::npos) << result.out;
    }
    const auto samples = readAudio(folder / "out.wav").samples;
    EXPECT_EQ(readAudio(folder / "quiet.wav").samples, samples);
    EXPECT_EQ(readAudio(folder / "batch" / "in.wav").samples, samples);
    EXPECT_EQ(readAudio(folder / "quiet" / "in.wav").samples, samples);
}

// The render loop allocates nothing per block or per chunk: a render of 200 chunks makes as
// many allocations on the rendering thread as one of 20, give or take the few buffers the
// meters' pipes take over before their first ones come back (how many depends on timing).
TEST(RenderCommand, AllocationsDoNotGrowWithTheLength) {
    ScratchFolder folder;
    auto allocations = [&](std::size_t chunks) {
        writeAudio(folder / "in.wav", testSignal(44100, 1, chunks * 16384));
        norvik::testing::AllocationCounter counter;
        // A new output each time: replacing a file takes a few allocations more than making one.
        const std::string output = text(folder / ("out-" + std::to_string(chunks) + ".wav"));
        const auto result = runRender(withProbe({"--block-size", "256", text(folder / "in.wav"), output}));
        EXPECT_EQ(result.code, 0) << result.err;
        return static_cast<std::int64_t>(counter.count());
    };
    const std::int64_t few = allocations(20);
    const std::int64_t many = allocations(200);
    EXPECT_LE(std::abs(many - few), 2 * static_cast<std::int64_t>(norvikrender::MeterPipe::depth + 1))
        << few << " and " << many;
}

// A preset saved by one render and loaded by the next gives the same output.
TEST(RenderCommand, PresetsRoundTrip) {
    ScratchFolder folder;
    writeAudio(folder / "in.wav", testSignal(48000, 2, 300));
    auto result = runRender(withProbe({"--set", "Gain=0.25", "--save-preset", text(folder / "quarter.vstpreset"),
                                       text(folder / "in.wav"), text(folder / "first.wav")}));
    ASSERT_EQ(result.code, 0) << result.err;
    result = runRender(withProbe({"--load-preset", text(folder / "quarter.vstpreset"), "--save-preset",
                                  text(folder / "again.vstpreset"), text(folder / "in.wav"), text(folder / "second.wav")}));
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(readAudio(folder / "first.wav").samples, readAudio(folder / "second.wav").samples);

    auto bytes = [](const std::filesystem::path& path) {
        std::ifstream file(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    };
    EXPECT_EQ(bytes(folder / "quarter.vstpreset"), bytes(folder / "again.vstpreset"));
    EXPECT_EQ(bytes(folder / "quarter.vstpreset").substr(0, 4), "VST3");
}

// A preset file written for another plug-in class.
void writeForeignPreset(const std::filesystem::path& path) {
    using namespace Steinberg;
    IPtr<MemoryStream> state = owned(new MemoryStream);
    double gain = 0.5;
    state->write(&gain, sizeof gain, nullptr);
    state->seek(0, IBStream::kIBSeekSet, nullptr);
    IPtr<MemoryStream> preset = owned(new MemoryStream);
    ASSERT_TRUE(Vst::PresetFile::savePreset(preset, FUID(1, 2, 3, 4), state));
    std::ofstream(path, std::ios::binary).write(preset->getData(), preset->getSize());
}

struct BadCase {
    const char* name;
    std::vector<std::string> arguments; // {in} and {out} stand for the files below
    int code;
    const char* message;
};

// Every refusal names its reason, exits with its code and leaves no file behind: the
// output keeps what it held before and no temporary file stays in the folder.
TEST(RenderCommand, RefusesBadInputsAndLeavesNoFile) {
    ScratchFolder folder;
    writeAudio(folder / "in.wav", testSignal(48000, 2, 200));
    writeAudio(folder / "three.wav", testSignal(48000, 3, 200));
    writeAudio(folder / "slow.wav", testSignal(1000, 1, 200));
    writeAudio(folder / "fast.wav", testSignal(400000, 1, 200));
    Audio floating = testSignal(48000, 2, 50);
    floating.format.sample = SampleFormat::float32;
    std::ofstream(folder / "garbage.vstpreset") << "not a preset at all";
    writeForeignPreset(folder / "foreign.vstpreset");
    std::filesystem::create_directory(folder / "folder.wav");
    std::ofstream(folder / "out.wav") << "keep me";
    const auto before = folder.entries();

    const std::string in = text(folder / "in.wav");
    const std::string out = text(folder / "out.wav");
    const BadCase cases[] = {
        {"missing input", {text(folder / "none.wav"), out}, 2, "no such file"},
        {"empty input", {"", out}, 2, "an empty argument is not a file name"},
        {"three channels", {text(folder / "three.wav"), out}, 2, "has 3 channels"},
        {"1000 Hz", {text(folder / "slow.wav"), out}, 2, "runs at 1000 Hz"},
        {"400000 Hz", {text(folder / "fast.wav"), out}, 2, "runs at 400000 Hz"},
        {"missing folder", {in, text(folder / "nowhere" / "out.wav")}, 2, "no such folder"},
        {"output is a folder", {in, text(folder / "folder.wav")}, 2, "is a folder"},
        {"unknown parameter", {"--set", "Gian=0.5", in, out}, 2, "unknown parameter \"Gian\"; nearest titles: \"Gain\""},
        {"value out of range", {"--set", "gain=7", in, out}, 2, "\"7\" is outside the range of \"Gain\""},
        {"read-only parameter", {"--set", "Blocks=0.5", in, out}, 2, "read-only"},
        {"garbage preset", {"--load-preset", text(folder / "garbage.vstpreset"), in, out}, 2, "not a VST 3 preset"},
        {"foreign preset", {"--load-preset", text(folder / "foreign.vstpreset"), in, out}, 2, "another plug-in"},
        {"missing preset", {"--load-preset", text(folder / "none.vstpreset"), in, out}, 2, "no such preset"},
        {"preset into a missing folder", {"--save-preset", text(folder / "no" / "p.vstpreset"), in, out}, 2,
         "no such folder"},
        {"float into FLAC", {"--float", in, text(folder / "out.flac")}, 2, "FLAC files cannot hold 32-bit float"},
        {"32-bit PCM into FLAC", {"--bits", "32", in, text(folder / "out.flac")}, 2, "FLAC files cannot hold 32-bit PCM"},
    };
    for (const auto& c : cases) {
        const auto result = runRender(withProbe(c.arguments));
        EXPECT_EQ(result.code, c.code) << c.name;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << c.name << ": " << result.err;
        EXPECT_EQ(result.out, "") << c.name;
        EXPECT_EQ(folder.entries(), before) << c.name;
    }
    std::ifstream kept(folder / "out.wav");
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>()), "keep me");

    const auto missingModule = runRender({"--module", text(folder / "none.vst3"), in, out});
    EXPECT_EQ(missingModule.code, 3);
    EXPECT_NE(missingModule.err.find("cannot load the plug-in module"), std::string::npos) << missingModule.err;
    EXPECT_EQ(folder.entries(), before);
}

TEST(RenderCommand, AnInterruptedRenderLeavesNoFile) {
    ScratchFolder folder;
    writeAudio(folder / "in.wav", testSignal(48000, 2, 5000));
    std::ostringstream out, err;
    const std::atomic<bool> cancel{true};
    const norvikrender::CommandEnvironment environment{out, err, false, &cancel, buildRoot()};
    const int code = norvikrender::runRenderCommand(
        withProbe({text(folder / "in.wav"), text(folder / "out.wav"), "--save-preset", text(folder / "p.vstpreset")}),
        environment);
    EXPECT_EQ(code, 130);
    EXPECT_NE(err.str().find("interrupted; no output written"), std::string::npos) << err.str();
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"in.wav"});
}

TEST(RenderCommand, ListsTheParametersWithTheirTexts) {
    const auto result = runRender(withProbe({"--list-params"}));
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_NE(result.out.find("Gain"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("read-only"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("2 parameters"), std::string::npos) << result.out;
}

} // namespace
