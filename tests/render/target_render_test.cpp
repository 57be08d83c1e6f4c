// --target-lufs through the command with the product's module: the file written reaches
// the target within the promised tolerance (measured here, from the file), its true peak
// stays under the maximum, and it is exactly what a plain render with the reported
// settings writes.
#if defined(NORVIK_HAVE_PRODUCT_MODULE)

#include "render_test_support.h"

#include "render/loudness_meter.h"
#include "render/loudness_target.h"
#include "render/true_peak_meter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>

namespace {

using namespace norvik::testing;
using norvikrender::decibels;

struct Levels {
    double integrated;
    double truePeak; // dBTP
};

Levels measure(const std::filesystem::path& path) {
    const Audio audio = readAudio(path);
    norvikrender::LoudnessMeter loudness(audio.sampleRate, audio.channels);
    norvikrender::TruePeakMeter peaks(audio.channels);
    loudness.process(audio.samples.data(), audio.frames());
    peaks.process(audio.samples.data(), audio.frames());
    peaks.flush();
    return {loudness.integrated(), decibels(peaks.truePeak())};
}

// The --set arguments of the summary's "as --set" line.
std::vector<std::string> foundSettings(const std::string& summary) {
    std::smatch match;
    const std::regex found("as --set +--set \"(Threshold=-?[0-9.]+)\" --set \"(Output Ceiling=-?[0-9.]+)\"");
    if (!std::regex_search(summary, match, found))
        return {};
    return {"--set", match[1].str(), "--set", match[2].str()};
}

// The demo mix (loud, with a quiet break) and a mono tone with bursts: two materials, two
// targets, the second with a stricter true peak, both needing a ceiling below it.
TEST(TargetRender, ReachesTheTargetOnDifferentMaterials) {
    ScratchFolder folder;
    ASSERT_EQ(runRender({"--quiet", "--float", "--set", "Bypass=1", "--demo", text(folder / "demo.wav"),
                         "--demo-seconds", "5"})
                  .code,
              0);
    Audio tone = testSignal(48000, 1, 4 * 48000);
    for (double& x : tone.samples)
        x *= 0.5;
    writeAudio(folder / "tone.wav", tone);
    // A preset whose threshold the search replaces and whose other settings stay.
    ASSERT_EQ(runRender({"--quiet", "--set", "Threshold=-20", "--set", "HARD / SOFT=soft", "--set",
                         "Dynamics oversampling=2x", "--save-preset", text(folder / "soft.vstpreset"),
                         text(folder / "tone.wav"), text(folder / "scratch.wav")})
                  .code,
              0);
    struct Case {
        const char* input;
        double lufs;
        double truePeakMax;
        std::vector<std::string> options;
    };
    const Case cases[] = {
        {"demo.wav", -9, -1, {"--set", "Dynamics oversampling=4x"}},
        {"tone.wav", -12, -2.5, {"--set", "HARD / SOFT=soft", "--block-size", "300", "--double"}},
        {"tone.wav", -13, -1, {"--load-preset", text(folder / "soft.vstpreset")}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {"--target-lufs", std::to_string(c.lufs), "--true-peak-max",
                                           std::to_string(c.truePeakMax), "--float", text(folder / c.input),
                                           text(folder / "target.wav")});
        const auto result = runRender(arguments);
        ASSERT_EQ(result.code, 0) << c.input << ": " << result.err;
        EXPECT_EQ(result.err, "") << c.input;
        EXPECT_NE(result.out.find(": reached"), std::string::npos) << result.out;
        EXPECT_NE(result.out.find("over the whole file"), std::string::npos) << result.out;
        const Levels levels = measure(folder / "target.wav");
        EXPECT_NEAR(levels.integrated, c.lufs, norvikrender::loudnessTolerance) << c.input;
        EXPECT_LE(levels.truePeak, c.truePeakMax) << c.input;

        // Exactly the file a render with the reported settings writes.
        std::vector<std::string> plain = c.options;
        const auto settings = foundSettings(result.out);
        ASSERT_FALSE(settings.empty()) << result.out;
        plain.insert(plain.end(), settings.begin(), settings.end());
        plain.insert(plain.end(), {"--float", text(folder / c.input), text(folder / "plain.wav")});
        const auto again = runRender(plain);
        ASSERT_EQ(again.code, 0) << again.err;
        EXPECT_EQ(readAudio(folder / "target.wav").samples, readAudio(folder / "plain.wav").samples) << c.input;
    }
}

// With --quiet the search measures only what it decides on (no loudness range), prints
// nothing, and writes the file a render with the summary writes.
TEST(TargetRender, QuietWritesTheSameFile) {
    ScratchFolder folder;
    ASSERT_EQ(runRender({"--quiet", "--float", "--set", "Bypass=1", "--demo", text(folder / "demo.wav"),
                         "--demo-seconds", "4"})
                  .code,
              0);
    for (const char* output : {"reported.wav", "quiet.wav"}) {
        std::vector<std::string> arguments = {"--target-lufs",       "-12", "--true-peak-max", "-1.5", "--set",
                                              "HARD / SOFT=HARD",    "--set", "Dynamics oversampling=1x"};
        if (std::string(output) == "quiet.wav")
            arguments.push_back("--quiet");
        arguments.insert(arguments.end(), {text(folder / "demo.wav"), text(folder / output)});
        const auto result = runRender(arguments);
        ASSERT_EQ(result.code, 0) << result.err;
        EXPECT_EQ(result.out.empty(), std::string(output) == "quiet.wav") << result.out;
    }
    EXPECT_EQ(readAudio(folder / "quiet.wav").samples, readAudio(folder / "reported.wav").samples);
}

// A target the limiter cannot reach still renders, with the closest setting, exit 0 and a
// warning that says why.
TEST(TargetRender, ReportsAnUnreachableTargetAndRendersTheClosest) {
    ScratchFolder folder;
    ASSERT_EQ(runRender({"--quiet", "--float", "--set", "Bypass=1", "--demo", text(folder / "demo.wav"),
                         "--demo-seconds", "3"})
                  .code,
              0);
    struct Case {
        const char* lufs;
        const char* why;
    };
    for (const Case& c : {Case{"-40", "does not make the input quieter"}, Case{"-0.5", "gets no louder than"}}) {
        const auto result =
            runRender({"--target-lufs", c.lufs, text(folder / "demo.wav"), text(folder / "out.wav")});
        ASSERT_EQ(result.code, 0) << result.err;
        EXPECT_NE(result.err.find("quenmar-render: warning: " + std::string(c.lufs)), std::string::npos) << result.err;
        EXPECT_NE(result.err.find(c.why), std::string::npos) << result.err;
        EXPECT_NE(result.out.find("NOT reached"), std::string::npos) << result.out;
        const Levels levels = measure(folder / "out.wav");
        EXPECT_LE(levels.truePeak, -1.0) << c.lufs;
        EXPECT_GT(std::abs(levels.integrated - std::stod(c.lufs)), norvikrender::loudnessTolerance);
    }
}

TEST(TargetRender, RefusesSettingsItChoosesItselfAndModulesWithoutThem) {
    ScratchFolder folder;
    writeAudio(folder / "in.wav", testSignal(48000, 2, 1000));
    const struct {
        std::vector<std::string> arguments;
        int code;
        const char* message;
    } cases[] = {
        {{"--target-lufs", "-14", "--set", "Threshold=-6"}, 2, "--target-lufs chooses the Threshold"},
        {{"--target-lufs", "-14", "--set", "output ceiling=-2"}, 2, "--target-lufs chooses the Output Ceiling"},
        {{"--target-lufs", "-99"}, 2, "--target-lufs takes a level from -60 to 0 LUFS"},
        {{"--true-peak-max", "-2"}, 2, "--true-peak-max goes with --target-lufs"},
        {{"--target-lufs", "-14", "--module", text(probeModule())}, 3, "needs the plug-in's \"Threshold\" parameter"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {text(folder / "in.wav"), text(folder / "out.wav")});
        const auto result = runRender(arguments);
        EXPECT_EQ(result.code, c.code) << c.message;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"in.wav"}) << c.message;
    }
}

// A file longer than the whole-file search: the search renders excerpts, and the file
// written is measured whole and meets the target. At 8000 Hz it is cheap to render.
TEST(TargetRender, SearchesLongFilesOnExcerptsAndChecksTheWholeFile) {
    ScratchFolder folder;
    constexpr int rate = 8000;
    const auto seconds = static_cast<std::size_t>(norvikrender::wholeFileSearchSeconds) + 30;
    Audio music = testSignal(rate, 2, seconds * rate);
    // Sections of different levels, so that the excerpts matter.
    for (std::size_t i = 0; i < music.frames(); ++i) {
        const double level = 0.35 + 0.25 * std::sin(static_cast<double>(i / (7 * rate)));
        music.samples[2 * i] *= level;
        music.samples[2 * i + 1] *= level;
    }
    writeAudio(folder / "long.wav", music);
    const auto result = runRender({"--target-lufs", "-11", text(folder / "long.wav"), text(folder / "out.wav")});
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_NE(result.out.find(" excerpts ("), std::string::npos) << result.out;
    EXPECT_NE(result.out.find(": reached"), std::string::npos) << result.out;
    const Levels levels = measure(folder / "out.wav");
    EXPECT_NEAR(levels.integrated, -11, norvikrender::loudnessTolerance);
    EXPECT_LE(levels.truePeak, -1.0);
}

// With --out-dir each file gets its own search.
TEST(TargetRender, BatchSearchesEachFile) {
    ScratchFolder folder;
    for (const auto& [name, gain] : {std::pair{"soft.wav", 0.15}, std::pair{"loud.wav", 0.4}}) {
        Audio audio = testSignal(44100, 2, 3 * 44100);
        for (double& x : audio.samples)
            x *= gain;
        writeAudio(folder / name, audio);
    }
    const auto result = runRender({"--target-lufs", "-12", "--jobs", "2", text(folder / "soft.wav"),
                                   text(folder / "loud.wav"), "--out-dir", text(folder / "out")});
    ASSERT_EQ(result.code, 0) << result.err;
    for (const char* name : {"soft.wav", "loud.wav"})
        EXPECT_NEAR(measure(folder / "out" / name).integrated, -12, norvikrender::loudnessTolerance) << name;
    EXPECT_NE(result.out.find("threshold"), std::string::npos) << result.out;
}

} // namespace

#endif
