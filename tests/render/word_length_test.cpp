// --bits: the output's PCM word length, and the warning when a render shortens the input's
// samples without a dither for the shorter word.
#include "render_test_support.h"

#include "render/sample_grid.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace norvik::testing;
using norvikrender::Container;
using norvikrender::SampleFormat;

constexpr const char* undithered = "without dither: the samples are rounded to";

// The probe passes its input through undelayed (its reported latency is not compensated
// here), so every output sample is the input's sample as the render's 32-bit processing
// holds it, rounded to the output's grid.
TEST(WordLength, BitsWritePcmOfThatWidthAndWarnWhenTheyShortenTheInput) {
    const struct {
        const char* name;
        SampleFormat input;
        std::vector<std::string> options;
        const char* output;
        Container container;
        SampleFormat written;
        bool warns;
    } cases[] = {
        {"24 to 16 bits", SampleFormat::pcm24, {"--bits", "16"}, "out.wav", Container::wav, SampleFormat::pcm16, true},
        {"24 to 16-bit FLAC", SampleFormat::pcm24, {"--bits", "16"}, "out.flac", Container::flac, SampleFormat::pcm16, true},
        {"16 to 24 bits", SampleFormat::pcm16, {"--bits", "24"}, "out.aiff", Container::aiff, SampleFormat::pcm24, false},
        {"32 to 24 bits", SampleFormat::pcm32, {"--bits", "24"}, "out.wav", Container::wav, SampleFormat::pcm24, true},
        {"float to 24 bits", SampleFormat::float32, {"--bits", "24"}, "out.aiff", Container::aiff, SampleFormat::pcm24, true},
        {"float to 32 bits", SampleFormat::float32, {"--bits", "32"}, "out.wav", Container::wav, SampleFormat::pcm32, false},
        // 32-bit steps lie below any dither the plug-in has: nothing to warn of.
        {"double to 32 bits", SampleFormat::float64, {"--bits", "32"}, "out.aiff", Container::aiff, SampleFormat::pcm32, false},
        // FLAC's own fallback for float shortens the samples as much as --bits 24 does.
        {"float into FLAC", SampleFormat::float32, {}, "out.flac", Container::flac, SampleFormat::pcm24, true},
        {"--float --bits 32", SampleFormat::pcm24, {"--float", "--bits", "32"}, "out.wav", Container::wav,
         SampleFormat::float32, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        Audio input = testSignal(44100, 2, 3000);
        input.format = {Container::wav, c.input};
        writeAudio(folder / "in.wav", input);
        const Audio stored = readAudio(folder / "in.wav");

        std::vector<std::string> arguments{"--module", text(probeModule()), "--quiet", "--no-latency-compensation"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.insert(arguments.end(), {text(folder / "in.wav"), text(folder / c.output)});
        const auto result = runRender(arguments);
        ASSERT_EQ(result.code, 0) << result.err;
        EXPECT_EQ(result.err.find(undithered) != std::string::npos, c.warns) << result.err;

        const Audio output = readAudio(folder / c.output);
        EXPECT_EQ(output.format.container, c.container);
        ASSERT_EQ(output.format.sample, c.written);
        ASSERT_EQ(output.samples.size(), stored.samples.size());
        const int bits = norvikrender::pcmBits(c.written);
        for (std::size_t i = 0; i < stored.samples.size(); ++i) {
            const double processed = static_cast<float>(stored.samples[i]);
            const double expected =
                bits ? static_cast<double>(norvikrender::quantiseSample(processed, bits)) * std::ldexp(1.0, 1 - bits)
                     : processed;
            ASSERT_EQ(output.samples[i], expected) << "sample " << i;
        }
    }
}

#if defined(NORVIK_HAVE_PRODUCT_MODULE)
// The product's dither settings decide the warning: a dither for the output's word length
// or a shorter one (the legacy filtered dither is for 16 bits) keeps it quiet; none, one
// for a longer word, or a bypass that takes every dither out do not. "CD Master 16-bit"
// with --bits 16 makes a 16-bit master of a 24-bit mix.
TEST(WordLength, WarnsUnlessADitherForTheShorterWordIsOn) {
    const struct {
        const char* name;
        std::vector<std::string> options;
        int bits;
        const char* warning; // nullptr: none
    } cases[] = {
        {"defaults", {}, 16, undithered},
        {"CD Master 16-bit", {"--preset", "CD Master 16-bit"}, 16, nullptr},
        {"TPDF for 20 bits", {"--preset", "CD Master 16-bit", "--set", "TPDF Target Bits=20 bit target"}, 16,
         "with a dither for 20 bits, too weak for 16-bit samples"},
        {"TPDF for 16 bits into 24", {"--preset", "CD Master 16-bit"}, 24, nullptr},
        {"legacy filtered", {"--set", "Dither YES / NO=YES"}, 16, nullptr},
        {"bypassed", {"--preset", "CD Master 16-bit", "--set", "Bypass=On"}, 16, undithered},
    };
    ScratchFolder folder;
    Audio input = testSignal(44100, 2, 4410);
    input.format = {Container::wav, SampleFormat::pcm24};
    writeAudio(folder / "mix.wav", input);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments{"--quiet", "--bits", std::to_string(c.bits)};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.insert(arguments.end(), {text(folder / "mix.wav"), text(folder / "master.wav")});
        const auto result = runRender(arguments);
        ASSERT_EQ(result.code, 0) << result.err;
        if (c.warning)
            EXPECT_NE(result.err.find("render: warning: writing " + std::to_string(c.bits) +
                                      "-bit PCM from 24-bit PCM input " + c.warning),
                      std::string::npos)
                << result.err;
        else
            EXPECT_EQ(result.err, "");
        const Audio master = readAudio(folder / "master.wav");
        EXPECT_EQ(master.format.sample, c.bits == 16 ? SampleFormat::pcm16 : SampleFormat::pcm24);
        EXPECT_EQ(master.frames(), input.frames());
    }
}
#endif

} // namespace
