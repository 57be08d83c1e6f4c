// The "Output Ceiling" holds at every oversampling factor: no output sample of the module
// ever exceeds it, at any rate, block size or sample size, with either dither, nor while a
// factor change cross-fades two paths. The ceiling is the core's single-precision `ceiling`
// coefficient, the magnitude its hard clip writes at full drive.
#include "limiter_instance.h"
#include "state_bytes.h"

#include "ambrel/gain_law.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <vector>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using moduletest::Instance;
using moduletest::Planar;

constexpr ParamID oversampling = 332;

double factorValue(int factor) { return factor == 4 ? 1.0 : factor == 2 ? 0.5 : 0.0; }

// Threshold -6 dB, the given ceiling (hundredths of a dB) and mode.
ambrel::RawParameters limiting(int ceiling, bool soft) {
    ambrel::RawParameters raw = ambrel::defaultRawParameters();
    raw[ambrel::index(ambrel::Parameter::threshold)] = -600;
    raw[ambrel::index(ambrel::Parameter::outputCeiling)] = ceiling;
    raw[ambrel::index(ambrel::Parameter::hardSoft)] = soft ? 1 : 0;
    return raw;
}

float ceilingOf(const ambrel::RawParameters& raw) { return ambrel::recoverCoefficients(44100.0, raw).ceiling; }

std::vector<char> stateAt(const ambrel::RawParameters& raw, int factor) {
    norvik::Extras extras = norvik::defaultExtras();
    extras[norvik::extra::dynamicsOversampling] = factorValue(factor);
    return moduletest::processorState(raw, false, extras);
}

// The output's sample peak is exactly the ceiling: never above it, and reached, so that the
// signal was loud enough to put the bound to the test. Where the legacy dither has the last
// word at 1x (it scales the clipped samples by 65535/65536 before its noise goes on), the
// peak may stay up to `below` under the ceiling.
testing::AssertionResult peaksAtCeiling(const Planar& output, float ceiling, double below = 0.0) {
    double peak = 0.0;
    for (const auto& channel : output)
        for (const double x : channel)
            peak = std::max(peak, std::fabs(x));
    if (peak <= ceiling && peak >= ceiling - below)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << std::setprecision(9) << "peak " << peak << ", ceiling " << ceiling
                                       << (peak > ceiling ? ": over it" : ": never reached");
}

// What the legacy filtered dither may leave between a clipped sample and the ceiling.
constexpr double legacyDitherRoom = 2.0 / 65536;

// Loud wide-band noise at -1 dBFS: 5 dB over the threshold, it drives every path's core
// into its clip, and the decimation filters of the oversampled paths ring well above it.
Planar loudNoise(int frames) { return moduletest::noiseSignal(2, frames, 0.89, 7); }

struct Row {
    double rate;
    int factor;
    bool soft;
    int32 block;
    int32 sampleSize;
    int ceiling;
};

// Every rate, factor and mode, with the block size, the sample size and the ceiling
// (-0.3 or -1 dB) rotating so that each factor meets each of them. At 192000 Hz the 4x
// setting runs at 2x; at 384000 Hz every setting runs at 1x.
std::vector<Row> rows() {
    const double rates[] = {44100.0, 96000.0, 192000.0, 384000.0};
    const int factors[] = {1, 2, 4};
    const int32 blocks[] = {1, 333, 512, 8192};
    const int32 sizes[] = {kSample32, kSample64};
    const int ceilings[] = {-30, -100};
    std::vector<Row> all;
    for (int r = 0; r < 4; ++r)
        for (int f = 0; f < 3; ++f)
            for (int soft = 0; soft < 2; ++soft)
                all.push_back({rates[r], factors[f], soft == 1, blocks[(r + f + soft) % 4], sizes[(r + soft) % 2],
                               ceilings[(r + f) % 2]});
    return all;
}

TEST(OutputCeiling, NoSampleExceedsItInAnyConfiguration) {
    for (const Row& row : rows()) {
        SCOPED_TRACE(testing::Message() << row.rate << " Hz, " << row.factor << "x " << (row.soft ? "SOFT" : "HARD")
                                        << ", blocks of " << row.block << ", "
                                        << (row.sampleSize == kSample64 ? 64 : 32) << "-bit, ceiling "
                                        << row.ceiling << " hundredths of a dB");
        const ambrel::RawParameters raw = limiting(row.ceiling, row.soft);
        Instance instance({row.rate, 2, row.sampleSize, row.block});
        ASSERT_EQ(instance.setState(stateAt(raw, row.factor)), kResultOk);
        instance.start();
        const Planar out = instance.runBlocks(loudNoise(std::max(row.block, 8192) + 4096), row.block);
        EXPECT_TRUE(peaksAtCeiling(out, ceilingOf(raw)));
    }
}

// The ceiling clip is the last stage every output sample meets, after both dithers: a
// dither adds its noise to samples that sit at the ceiling, and without the last clip TPDF
// noise (any factor) or the legacy dither (1x) would lift them over it, by up to an LSB of
// the target word length. Every dither, word length, factor and ceiling (0 dB, where a PCM
// file would clip, -0.3 dB and the lowest, -30 dB), at 32 and 64 bits; the product and the
// reference module give the same bits.
TEST(OutputCeiling, HoldsAfterEveryDither) {
    struct Dither {
        const char* name;
        bool tpdf;
        double bits; // "TPDF Target Bits", normalised
    };
    const Dither dithers[] = {{"legacy filtered", false, 0.0},
                              {"TPDF 16 bit", true, 0.0},
                              {"TPDF 20 bit", true, 0.5},
                              {"TPDF 24 bit", true, 1.0}};
    int row = 0;
    for (const Dither& dither : dithers) {
        for (const int factor : {1, 2, 4}) {
            for (const int ceiling : {0, -30, -3000}) {
                const int32 sampleSize = row++ % 2 == 0 ? kSample32 : kSample64;
                SCOPED_TRACE(testing::Message() << dither.name << ", " << factor << "x, ceiling " << ceiling
                                                << " hundredths of a dB, "
                                                << (sampleSize == kSample64 ? 64 : 32) << "-bit");
                ambrel::RawParameters raw = limiting(ceiling, false);
                raw[ambrel::index(ambrel::Parameter::dither)] = 0;
                norvik::Extras extras = norvik::defaultExtras();
                extras[norvik::extra::dynamicsOversampling] = factorValue(factor);
                extras[norvik::extra::ditherAlgorithm] = dither.tpdf ? 1.0 : 0.0;
                extras[norvik::extra::tpdfTargetBits] = dither.bits;
                Planar outputs[2];
                const norvikhost::Module* modules[2] = {&moduletest::product(), &moduletest::referenceModule()};
                for (int m = 0; m < 2; ++m) {
                    Instance instance({44100.0, 2, sampleSize, 512}, false, *modules[m]);
                    ASSERT_EQ(instance.setState(moduletest::processorState(raw, false, extras)), kResultOk);
                    instance.start();
                    outputs[m] = instance.runBlocks(loudNoise(6000), 512);
                }
                const bool legacyLast = !dither.tpdf && factor == 1;
                EXPECT_TRUE(peaksAtCeiling(outputs[0], ceilingOf(raw), legacyLast ? legacyDitherRoom : 0.0));
                EXPECT_TRUE(outputs[0] == outputs[1]) << "the product and the reference module differ";
            }
        }
    }
}

// The ceiling comes down while the output sits at it: from the sample the new ceiling
// takes effect, nothing exceeds it, not even what the paths' alignment delays still hold
// from before (their last `latency` frames were limited to the old ceiling). The product
// and the reference module give the same bits.
TEST(OutputCeiling, HoldsTheNewCeilingFromTheFrameItComesDown) {
    constexpr ParamID ceilingId = static_cast<ParamID>(ambrel::Parameter::outputCeiling);
    constexpr int block = 512;
    constexpr int change = 3 * block + 100;
    const Planar input = loudNoise(8 * block);
    for (const int factor : {1, 2, 4}) {
        SCOPED_TRACE(testing::Message() << factor << "x");
        const ambrel::RawParameters raw = limiting(0, false);
        ambrel::RawParameters lowered = raw;
        lowered[ambrel::index(ambrel::Parameter::outputCeiling)] = -600;
        const double value = ambrel::toNormalized(ambrel::Parameter::outputCeiling, -600);
        ASSERT_EQ(ambrel::fromNormalized(ambrel::Parameter::outputCeiling, value), -600);
        Planar outputs[2];
        const norvikhost::Module* modules[2] = {&moduletest::product(), &moduletest::referenceModule()};
        for (int m = 0; m < 2; ++m) {
            Instance instance({44100.0, 2, kSample32, block}, false, *modules[m]);
            ASSERT_EQ(instance.setState(stateAt(raw, factor)), kResultOk);
            instance.start();
            outputs[m].resize(2);
            for (int first = 0; first < 8 * block; first += block) {
                std::vector<moduletest::Point> points;
                if (change >= first && change < first + block)
                    points.push_back({ceilingId, change - first, value});
                const Planar part = instance.run(moduletest::slice(input, first, block), points);
                for (std::size_t c = 0; c < 2; ++c)
                    outputs[m][c].insert(outputs[m][c].end(), part[c].begin(), part[c].end());
            }
        }
        EXPECT_TRUE(peaksAtCeiling(moduletest::slice(outputs[0], 0, change), ceilingOf(raw)));
        EXPECT_TRUE(peaksAtCeiling(moduletest::slice(outputs[0], change, 8 * block - change), ceilingOf(lowered)));
        EXPECT_TRUE(outputs[0] == outputs[1]) << "the product and the reference module differ";
    }
}

// A cross-fade mixes two paths that both sit at the ceiling; rounding of the mix must not
// step over it. A 50 Hz square wave 20 dB over the threshold holds both paths at the
// ceiling for long runs, and the switches land inside them.
TEST(OutputCeiling, HoldsDuringFactorCrossFades) {
    struct Fade {
        int from;
        int to;
        int back;  // frames into the fade before a return to `from`, or -1
    };
    const Fade fades[] = {{1, 2, -1}, {2, 4, -1}, {4, 1, -1}, {1, 4, 200}, {4, 2, 50}};
    constexpr int block = 256;
    constexpr int frames = 24 * block;
    Planar square(2, std::vector<double>(frames));
    for (auto& channel : square)
        for (int k = 0; k < frames; ++k)
            channel[static_cast<std::size_t>(k)] = (k / 441) % 2 == 0 ? 0.9 : -0.9;

    // Without dither, and with the legacy dither, which the 1x path adds beyond the ceiling
    // before the mix.
    int row = 0;
    for (const bool soft : {false, true}) {
        for (const int ceiling : {-30, -100}) {
            for (const Fade& fade : fades) {
                const bool dither = row++ % 2 == 1;
                SCOPED_TRACE(testing::Message() << (soft ? "SOFT" : "HARD") << ", ceiling " << ceiling
                                                << " hundredths of a dB, " << fade.from << "x to " << fade.to << "x"
                                                << (dither ? ", legacy dither" : ""));
                ambrel::RawParameters raw = limiting(ceiling, soft);
                raw[ambrel::index(ambrel::Parameter::threshold)] = -2000;
                raw[ambrel::index(ambrel::Parameter::dither)] = dither ? 0 : 1;
                Instance instance({44100.0, 2, kSample32, block});
                ASSERT_EQ(instance.setState(stateAt(raw, fade.from)), kResultOk);
                instance.start();
                // Switch in the middle of the eighth block, well inside a half period, and
                // let the 441-frame fade run over several blocks.
                const int at = 7 * block + 128;
                std::vector<moduletest::Point> points = {{oversampling, at, factorValue(fade.to)}};
                if (fade.back >= 0)
                    points.push_back({oversampling, at + fade.back, factorValue(fade.from)});
                Planar out(2);
                for (int first = 0; first < frames; first += block) {
                    std::vector<moduletest::Point> inBlock;
                    for (const auto& p : points)
                        if (p.offset >= first && p.offset < first + block)
                            inBlock.push_back({p.id, p.offset - first, p.value});
                    const Planar part = instance.run(moduletest::slice(square, first, block), inBlock);
                    for (std::size_t c = 0; c < 2; ++c)
                        out[c].insert(out[c].end(), part[c].begin(), part[c].end());
                }
                EXPECT_TRUE(peaksAtCeiling(out, ceilingOf(raw), dither ? legacyDitherRoom : 0.0));
            }
        }
    }
}

} // namespace
