// `render INPUT... --out-dir DIR` through the command, against the probe module (which
// multiplies by "Gain") and, for the outputs of parallel jobs, the product's module.
#include "render_test_support.h"

#include "render/batch_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace {

using namespace norvik::testing;

std::vector<std::string> sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

// The table's line for a file.
std::string rowOf(const std::string& table, const std::string& name) {
    const auto at = table.find("\n" + name + " ");
    if (at == std::string::npos)
        return {};
    return table.substr(at + 1, table.find('\n', at + 1) - at - 1);
}

// A bad file among good ones: the good ones render as single renders would, the bad one
// leaves nothing, the table lists all of them and the exit code is the bad file's.
TEST(BatchRender, RendersTheGoodFilesAndReportsTheBadOne) {
    ScratchFolder folder;
    writeAudio(folder / "a.wav", testSignal(48000, 2, 3000));
    writeAudio(folder / "b.wav", testSignal(44100, 1, 2000));
    writeAudio(folder / "c.wav", testSignal(48000, 3, 500));
    std::filesystem::create_directory(folder / "out");
    const std::string in = text(folder.path());
    const auto result = runRender(withProbe({"--set", "Gain=0.5", "--jobs", "2", in + "/a.wav", in + "/c.wav",
                                             in + "/b.wav", in + "/missing.wav", "--out-dir", in + "/out"}));
    EXPECT_EQ(result.code, 2) << result.err;
    EXPECT_EQ(sorted(ScratchFolder::entriesOf(folder / "out")), (std::vector<std::string>{"a.wav", "b.wav"}));
    for (const char* name : {"a.wav", "b.wav"}) {
        const auto single = runRender(withProbe({"--set", "Gain=0.5", in + "/" + name, in + "/single-" + name}));
        ASSERT_EQ(single.code, 0) << single.err;
        EXPECT_EQ(readAudio(folder / "out" / name).samples, readAudio(folder / ("single-" + std::string(name))).samples)
            << name;
    }
    EXPECT_NE(rowOf(result.out, in + "/a.wav").find("done"), std::string::npos) << result.out;
    EXPECT_NE(rowOf(result.out, in + "/b.wav").find("done"), std::string::npos) << result.out;
    EXPECT_NE(rowOf(result.out, in + "/c.wav").find("failed (exit 2)"), std::string::npos) << result.out;
    EXPECT_NE(rowOf(result.out, in + "/missing.wav").find("failed (exit 2)"), std::string::npos) << result.out;
    EXPECT_NE(result.err.find("c.wav has 3 channels"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("missing.wav\": no such file"), std::string::npos) << result.err;
    // The table's head and a row's figures: 3000 frames at 48 kHz, gain 0.5 takes 6.02 dB off.
    EXPECT_EQ(result.out.substr(0, 4), "file");
    EXPECT_NE(rowOf(result.out, in + "/a.wav").find("0.06 s"), std::string::npos) << result.out;
}

// Refused before anything is rendered: the batch as a whole cannot go ahead.
TEST(BatchRender, RefusesOutputsThatWouldMeetAnInputOrEachOther) {
    ScratchFolder folder;
    std::filesystem::create_directories(folder / "x");
    std::filesystem::create_directories(folder / "y");
    writeAudio(folder / "x" / "in.wav", testSignal(48000, 2, 300));
    writeAudio(folder / "y" / "in.wav", testSignal(48000, 2, 300));
    writeAudio(folder / "y" / "other.wav", testSignal(48000, 2, 300));
    std::ofstream(folder / "file") << "not a folder";
    const std::string x = text(folder / "x" / "in.wav");
    const std::string y = text(folder / "y" / "in.wav");
    const std::string other = text(folder / "y" / "other.wav");
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        const char* message;
    };
    const Case cases[] = {
        {"same output name", {x, y, "--out-dir", text(folder / "out")}, "would both be written to"},
        {"the same input twice", {other, other, "--out-dir", text(folder / "out")}, "would both be written to"},
        {"out-dir holds the inputs", {other, x, "--out-dir", text(folder / "y")}, "would replace the INPUT"},
        {"out-dir is a file", {x, "--out-dir", text(folder / "file")}, "is not a folder"},
        {"no input", {"--out-dir", text(folder / "out")}, "needs at least one INPUT"},
        {"with --save-preset", {x, "--save-preset", text(folder / "p.vstpreset"), "--out-dir", text(folder / "out")},
         "does not go with --out-dir"},
        {"--jobs alone", {"--jobs", "2", x, text(folder / "o.wav")}, "--jobs goes with --out-dir"},
        {"--jobs 0", {"--jobs", "0", x, "--out-dir", text(folder / "out")}, "takes a count from 1 to 64"},
    };
    const auto before = folder.entries();
    for (const auto& c : cases) {
        const auto result = runRender(withProbe(c.arguments));
        EXPECT_EQ(result.code, 2) << c.name;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << c.name << ": " << result.err;
        EXPECT_EQ(result.out, "") << c.name;
        EXPECT_EQ(sorted(ScratchFolder::entriesOf(folder / "y")), (std::vector<std::string>{"in.wav", "other.wav"}))
            << c.name;
        std::filesystem::remove_all(folder / "out");
        EXPECT_EQ(folder.entries(), before) << c.name;
    }
}

// A missing output folder is made (one level, as mkdir does).
TEST(BatchRender, MakesTheOutputFolder) {
    ScratchFolder folder;
    writeAudio(folder / "in.wav", testSignal(48000, 1, 300));
    auto result = runRender(withProbe({"--quiet", text(folder / "in.wav"), "--out-dir", text(folder / "new")}));
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(ScratchFolder::entriesOf(folder / "new"), std::vector<std::string>{"in.wav"});
    EXPECT_EQ(result.out, "");
    result = runRender(withProbe({text(folder / "in.wav"), "--out-dir", text(folder / "no" / "such")}));
    EXPECT_EQ(result.code, 2);
    EXPECT_NE(result.err.find("cannot make the folder"), std::string::npos) << result.err;
}

#if defined(NORVIK_HAVE_PRODUCT_MODULE)
// Jobs run side by side, each with its own instance from the one loaded module: every file
// comes out exactly as a render of it alone does. Different settings per file would share
// nothing either; here the files differ in rate, channels and level.
TEST(BatchRender, ParallelJobsOfTheProductMatchSingleRenders) {
    ScratchFolder folder;
    const struct {
        const char* name;
        int rate;
        int channels;
        double gain;
    } files[] = {{"one.wav", 44100, 2, 1.6}, {"two.wav", 48000, 1, 1.2}, {"three.wav", 96000, 2, 2.0}};
    std::vector<std::string> arguments = {"--set", "Threshold=-6", "--set", "Dynamics oversampling=4x", "--jobs", "3"};
    for (const auto& file : files) {
        Audio audio = testSignal(file.rate, file.channels, static_cast<std::size_t>(file.rate / 4));
        for (double& x : audio.samples)
            x *= file.gain;
        writeAudio(folder / file.name, audio);
        arguments.push_back(text(folder / file.name));
    }
    arguments.insert(arguments.end(), {"--out-dir", text(folder / "out")});
    const auto batch = runRender(arguments);
    ASSERT_EQ(batch.code, 0) << batch.err;
    for (const auto& file : files) {
        const auto single = runRender({"--set", "Threshold=-6", "--set", "Dynamics oversampling=4x",
                                       text(folder / file.name), text(folder / "single.wav")});
        ASSERT_EQ(single.code, 0) << single.err;
        EXPECT_EQ(readAudio(folder / "out" / file.name).samples, readAudio(folder / "single.wav").samples) << file.name;
    }
}
#endif

} // namespace
