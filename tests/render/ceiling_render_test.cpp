// The rendered file never exceeds "Output Ceiling" in sample peak, whichever dither runs
// at whichever factor: the ceiling clip is the plug-in's last stage, after both dithers.
// A PCM file holds the ceiling rounded to its nearest step.
#if defined(NORVIK_HAVE_PRODUCT_MODULE)

#include "render_test_support.h"

#include "render/sample_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace norvik::testing;

// The plug-in's ceiling for a level on its 0.01 dB grid: the gain law's
// pow(10, hundredths * 0.0005) in double, rounded to single precision.
double ceilingOf(int hundredths) { return static_cast<float>(std::pow(10.0, hundredths * 0.0005)); }

double samplePeak(const Audio& audio) {
    double peak = 0;
    for (const double x : audio.samples)
        peak = std::max(peak, std::abs(x));
    return peak;
}

TEST(CeilingRender, NoDitherLiftsTheFileOverTheCeiling) {
    ScratchFolder folder;
    // Peaks near -1 dBFS, 5 dB over the threshold: the limiter holds long runs at the ceiling.
    Audio loud = testSignal(44100, 2, 11025);
    writeAudio(folder / "float.wav", loud);
    loud.format.sample = norvikrender::SampleFormat::pcm16;
    writeAudio(folder / "pcm16.wav", loud);

    struct Dither {
        const char* name;
        std::vector<std::string> settings;
    };
    const Dither dithers[] = {
        {"legacy filtered", {"--set", "Dither Algorithm=Legacy filtered"}},
        {"TPDF 16 bit", {"--set", "Dither Algorithm=TPDF", "--set", "TPDF Target Bits=16 bit target"}},
        {"TPDF 20 bit", {"--set", "Dither Algorithm=TPDF", "--set", "TPDF Target Bits=20 bit target"}},
        {"TPDF 24 bit", {"--set", "Dither Algorithm=TPDF", "--set", "TPDF Target Bits=24 bit target"}},
    };
    for (const Dither& dither : dithers) {
        for (const char* factor : {"1x", "2x", "4x"}) {
            for (const int ceiling : {0, -30, -3000}) {
                for (const char* input : {"float.wav", "pcm16.wav"}) {
                    const std::string level = std::to_string(ceiling / 100.0);
                    SCOPED_TRACE(std::string(dither.name) + ", " + factor + ", ceiling " + level + " dB, " + input);
                    std::vector<std::string> arguments = {"--quiet", "--set", "Threshold=-6", "--set",
                                                          "Output Ceiling=" + level, "--set",
                                                          std::string("Dynamics oversampling=") + factor, "--set",
                                                          "Dither YES / NO=YES"};
                    arguments.insert(arguments.end(), dither.settings.begin(), dither.settings.end());
                    arguments.insert(arguments.end(), {text(folder / input), text(folder / "out.wav")});
                    const auto result = runRender(arguments);
                    ASSERT_EQ(result.code, 0) << result.err;
                    const Audio out = readAudio(folder / "out.wav");
                    const bool pcm = std::string(input) == "pcm16.wav";
                    ASSERT_EQ(out.format.sample,
                              pcm ? norvikrender::SampleFormat::pcm16 : norvikrender::SampleFormat::float32);
                    // PCM: the steps nearest to +-ceiling (-1 itself is a step, +1 is not).
                    const double c = ceilingOf(ceiling);
                    const double limit =
                        pcm ? static_cast<double>(std::max(norvikrender::quantiseSample(c, 16),
                                                           -norvikrender::quantiseSample(-c, 16))) / 32768
                            : c;
                    const double peak = samplePeak(out);
                    EXPECT_LE(peak, limit);
                    // Loud enough to meet the ceiling: exactly, unless the legacy dither has
                    // the last word at 1x (it scales the clipped samples by 65535/65536
                    // before its noise goes on).
                    const bool legacyLast = std::string(dither.name) == "legacy filtered" && std::string(factor) == "1x";
                    EXPECT_GE(peak, legacyLast ? limit - 2.0 / 65536 : limit);
                }
            }
        }
    }
}

} // namespace

#endif
