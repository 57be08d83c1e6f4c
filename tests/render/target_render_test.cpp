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

// The --set arguments of the summary's "as --set" line: threshold and ceiling, and the
// two input trims where the search moved them.
std::vector<std::string> foundSettings(const std::string& summary) {
    std::smatch match;
    const std::regex found("as --set +--set \"(Threshold=-?[0-9.]+)\" --set \"(Output Ceiling=-?[0-9.]+)\""
                           "(?: --set \"(Input Left=-?[0-9.]+)\" --set \"(Input Right=-?[0-9.]+)\")?\n");
    if (!std::regex_search(summary, match, found))
        return {};
    std::vector<std::string> settings = {"--set", match[1].str(), "--set", match[2].str()};
    if (match[3].matched)
        settings.insert(settings.end(), {"--set", match[3].str(), "--set", match[4].str()});
    return settings;
}

// The number of one "--set" argument of foundSettings ("Threshold=-8.37" gives -8.37).
double valueOf(const std::vector<std::string>& settings, const std::string& title) {
    for (const std::string& setting : settings) {
        if (setting.rfind(title + "=", 0) == 0)
            return std::stod(setting.substr(title.size() + 1));
    }
    return 0;
}

// A loud master: the demo limited 12 dB with its ceiling at -0.1 dB, about -6.5 LUFS
// with true peaks over +3 dBTP.
void writeLoudMaster(const ScratchFolder& folder, const char* name, const char* seconds) {
    ASSERT_EQ(runRender({"--quiet", "--float", "--set", "Bypass=1", "--demo", text(folder / "demo-for-master.wav"),
                         "--demo-seconds", seconds})
                  .code,
              0);
    ASSERT_EQ(runRender({"--quiet", "--float", "--set", "Threshold=-12", "--set", "Output Ceiling=-0.1",
                         text(folder / "demo-for-master.wav"), text(folder / name)})
                  .code,
              0);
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
    // A loud master brought down to a streaming level: the input trims come down, ganged,
    // from where --set puts them.
    writeLoudMaster(folder, "master.wav", "4");
    const Case cases[] = {
        {"demo.wav", -9, -1, {"--set", "Dynamics oversampling=4x"}},
        {"tone.wav", -12, -2.5, {"--set", "HARD / SOFT=soft", "--block-size", "300", "--double"}},
        {"tone.wav", -13, -1, {"--load-preset", text(folder / "soft.vstpreset")}},
        {"master.wav", -14, -1, {}},
        {"master.wav", -16, -1, {"--set", "HARD / SOFT=soft", "--set", "Input Right=-1.5"}},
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

        // Exactly the file a render with the reported settings writes; for the quieter
        // master those move the trims, ganged, from where the options put them.
        std::vector<std::string> plain = c.options;
        const auto settings = foundSettings(result.out);
        ASSERT_FALSE(settings.empty()) << result.out;
        const bool quieter = std::string(c.input) == "master.wav";
        EXPECT_EQ(settings.size(), quieter ? 8u : 4u) << result.out;
        if (quieter) {
            const double given = c.options.empty() ? 0 : -1.5;
            EXPECT_LT(valueOf(settings, "Input Left"), -5) << result.out;
            EXPECT_NEAR(valueOf(settings, "Input Right") - given, valueOf(settings, "Input Left"), 0.015) << result.out;
            EXPECT_NE(result.out.find("Input Left = "), std::string::npos) << result.out;
        }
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

// A target no setting reaches still renders, with exit 0 and a warning that says why: the
// loudest setting that keeps the true peak at or below the maximum, or the quietest one.
// Loud: no neighbouring threshold, at the highest ceiling its own true peak allows, and no
// higher ceiling at the threshold found, gets louder by more than the tolerance.
TEST(TargetRender, RendersTheClosestSettingWhenTheTargetIsOutOfReach) {
    ScratchFolder folder;
    ASSERT_EQ(runRender({"--quiet", "--float", "--set", "Bypass=1", "--demo", text(folder / "demo.wav"),
                         "--demo-seconds", "3"})
                  .code,
              0);
    writeLoudMaster(folder, "master.wav", "3");
    // A full-scale 2 kHz square wave, about +5.6 LUFS: 60 dB down (trims and ceiling at
    // -30 dB) it is still louder than -60 LUFS.
    Audio square = testSignal(48000, 2, 48000);
    for (std::size_t i = 0; i < square.samples.size(); ++i)
        square.samples[i] = (i / 2 / 12) % 2 == 0 ? 1.0 : -1.0;
    writeAudio(folder / "square.wav", square);
    struct Case {
        const char* input;
        const char* lufs;
        const char* truePeakMax;
        const char* why;
        bool loud;
    };
    const Case cases[] = {
        {"demo.wav", "-0.5", "-1", "the output gets no louder than", true},
        {"master.wav", "-6", "-0.1", "with its true peak at or below -0.10 dBTP the output gets no louder than", true},
        {"square.wav", "-60", "-1", "with the input trims and the ceiling at their lowest the output is", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.input) + " to " + c.lufs + " LUFS at " + c.truePeakMax + " dBTP");
        const double truePeakMax = std::stod(c.truePeakMax);
        const auto result = runRender({"--target-lufs", c.lufs, "--true-peak-max", c.truePeakMax, "--float",
                                       text(folder / c.input), text(folder / "out.wav")});
        ASSERT_EQ(result.code, 0) << result.err;
        EXPECT_NE(result.err.find("quenmar-render: warning: " + std::string(c.lufs)), std::string::npos) << result.err;
        EXPECT_NE(result.err.find(c.why), std::string::npos) << result.err;
        EXPECT_NE(result.out.find("NOT reached"), std::string::npos) << result.out;
        const Levels levels = measure(folder / "out.wav");
        EXPECT_LE(levels.truePeak, truePeakMax);
        EXPECT_GT(std::abs(levels.integrated - std::stod(c.lufs)), norvikrender::loudnessTolerance);
        const auto settings = foundSettings(result.out);
        ASSERT_FALSE(settings.empty()) << result.out;
        if (!c.loud) {
            // The quietest setting there is.
            EXPECT_EQ(settings, (std::vector<std::string>{"--set", "Threshold=0.00", "--set", "Output Ceiling=-30.00",
                                                          "--set", "Input Left=-30.00", "--set", "Input Right=-30.00"}));
            continue;
        }
        const double threshold = valueOf(settings, "Threshold");
        const double ceiling = valueOf(settings, "Output Ceiling");
        // A plain render of the file at a threshold and ceiling (the trims as found).
        const auto render = [&](double t, double cl) {
            std::vector<std::string> arguments = settings;
            arguments[1] = "Threshold=" + std::to_string(t);
            arguments[3] = "Output Ceiling=" + std::to_string(cl);
            arguments.insert(arguments.end(), {"--quiet", "--float", text(folder / c.input), text(folder / "near.wav")});
            EXPECT_EQ(runRender(arguments).code, 0);
            return measure(folder / "near.wav");
        };
        for (const double t : {threshold - 1, threshold, threshold + 1}) {
            if (t < -30 || t > 0)
                continue;
            // The ceiling scales the output: its true peak at `ceiling` says how high it may go.
            const Levels there = render(t, ceiling);
            const double highest = std::min(0.0, std::floor((ceiling + truePeakMax - there.truePeak) * 100) / 100);
            const Levels best = render(t, highest);
            if (best.truePeak <= truePeakMax) {
                EXPECT_LE(best.integrated, levels.integrated + norvikrender::loudnessTolerance)
                    << "threshold " << t << ", ceiling " << highest;
            }
        }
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
