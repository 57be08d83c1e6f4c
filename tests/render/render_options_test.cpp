#include "render/render_options.h"

#include <gtest/gtest.h>

namespace {

using norvikrender::parseRenderOptions;
using norvikrender::RenderOptions;

TEST(RenderOptions, ReadsFilesAndEveryOption) {
    RenderOptions options;
    std::string error;
    ASSERT_TRUE(parseRenderOptions({"--set", "Threshold=-6", "in.wav", "--block-size", "64", "--double", "--float", "--bits", "32",
                                    "--no-latency-compensation", "--set", "HARD / SOFT=soft", "--load-preset", "a.vstpreset",
                                    "--save-preset", "b.vstpreset", "--module", "m.vst3", "out.flac", "--quiet"},
                                   options, error))
        << error;
    EXPECT_FALSE(options.demo);
    EXPECT_EQ(options.input, "in.wav");
    EXPECT_EQ(options.output, "out.flac");
    EXPECT_EQ(options.assignments, (std::vector<std::string>{"Threshold=-6", "HARD / SOFT=soft"}));
    EXPECT_EQ(options.blockSize, 64);
    EXPECT_TRUE(options.wide);
    EXPECT_TRUE(options.floatOutput);
    EXPECT_EQ(options.bits, 32);
    EXPECT_FALSE(options.compensateLatency);
    EXPECT_EQ(options.loadPreset, std::filesystem::path("a.vstpreset"));
    EXPECT_EQ(options.savePreset, std::filesystem::path("b.vstpreset"));
    EXPECT_EQ(options.modulePath, std::filesystem::path("m.vst3"));
    EXPECT_TRUE(options.quiet);
    EXPECT_FALSE(options.progress);
}

// No files render the demo to its default file; --demo takes an optional OUTPUT. A single
// file is never taken for a demo output: a mistyped INPUT must not be overwritten.
TEST(RenderOptions, DemoNeedsNoInput) {
    RenderOptions bare;
    std::string error;
    ASSERT_TRUE(parseRenderOptions({}, bare, error));
    EXPECT_TRUE(bare.demo);
    EXPECT_EQ(bare.output, norvikrender::defaultDemoOutput);

    RenderOptions named;
    ASSERT_TRUE(parseRenderOptions({"--demo", "x.wav", "--demo-seconds", "2.5"}, named, error));
    EXPECT_TRUE(named.demo);
    EXPECT_EQ(named.output, "x.wav");
    EXPECT_EQ(named.demoSeconds, 2.5);

    RenderOptions single;
    EXPECT_FALSE(parseRenderOptions({"song.wav"}, single, error));
    EXPECT_NE(error.find("missing OUTPUT"), std::string::npos);
}

TEST(RenderOptions, RefusesBadArgumentsWithAReason) {
    const struct {
        std::vector<std::string> arguments;
        const char* reason;
    } cases[] = {
        {{"--block-size", "0", "a", "b"}, "--block-size takes"},
        {{"--block-size", "1048577", "a", "b"}, "--block-size takes"},
        {{"--block-size", "12x", "a", "b"}, "--block-size takes"},
        {{"--set", "Threshold", "a", "b"}, "NAME=VALUE"},
        {{"a", "b", "--set"}, "--set needs a value"},
        {{"--demo-seconds", "nan"}, "--demo-seconds takes"},
        {{"--frobnicate", "a", "b"}, "unknown option --frobnicate"},
        {{"--bits", "20", "a", "b"}, "--bits takes 16, 24 or 32"},
        {{"a", "b", "--bits"}, "--bits needs a value"},
        {{"--float", "--bits", "16", "a", "b"}, "--float writes 32-bit float samples, not 16-bit ones"},
        {{"a", "b", "c"}, "too many files"},
        {{"--demo", "a", "b"}, "at most one file"},
        {{"", "b"}, "an empty argument is not a file name"},
        {{"--load-preset", "", "a", "b"}, "--load-preset needs a file name"},
        {{"--double", "--set", "Threshold=-6", "--target-lufs", "-14", "--frobnicate"}, "unknown option"},
    };
    for (const auto& c : cases) {
        RenderOptions options;
        std::string error;
        EXPECT_FALSE(parseRenderOptions(c.arguments, options, error)) << c.arguments[0];
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        // Nothing read before the refused argument stays behind.
        EXPECT_FALSE(options.demo || options.wide || options.targetLufs || options.floatOutput || options.bits)
            << c.arguments[0];
        EXPECT_TRUE(options.assignments.empty()) << c.arguments[0];
        EXPECT_EQ(options.demoSeconds, RenderOptions{}.demoSeconds) << c.arguments[0];
    }
    RenderOptions limits;
    std::string error;
    EXPECT_TRUE(parseRenderOptions({"--block-size", "1", "a", "b"}, limits, error));
    EXPECT_TRUE(parseRenderOptions({"--block-size", "1048576", "a", "b"}, limits, error));
    EXPECT_TRUE(parseRenderOptions({"--", "-a.wav", "-b.wav"}, limits, error));
    EXPECT_EQ(limits.input, "-a.wav");
}

} // namespace
