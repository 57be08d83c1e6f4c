#include "ambrel/legacy_fir.h"

#include "exactness_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using ambrel::convolveExtended;
using ambrel::convolveFast;
using ambrel::FirPhase;
using ambrel::FirWindow;
using namespace ambrel::testing;

struct FirRun {
    std::vector<float> out;
    std::uint64_t extended = 0;
};

// Every output of a run at one level, written with the given stride.
FirRun runAt(simd::Level level, const std::vector<float>& window, std::uint64_t step, const std::vector<float>& taps,
          std::uint64_t outputs, std::uint64_t stride) {
    FirRun run;
    run.out.assign(outputs * stride, -1.0f);
    if (level == simd::Level::reference) {
        convolveExtended(window.data(), step, taps.data(), taps.size(), outputs, run.out.data(), stride);
        return run;
    }
    FirWindow fir;
    fir.prepare(step, taps.size(), outputs);
    fir.load(level, window.data(), outputs);
    run.extended = convolveFast(fir, FirPhase::from(taps), run.out.data(), stride);
    return run;
}

// Sums crafted to land on or near a float rounding boundary, planted as the window of one
// output in the middle of a run of random ones.
struct Boundary {
    const char* what;
    std::array<float, 3> samples;
    std::array<float, 3> taps;
    bool undecidable;  // the double sum cannot tell the float: the extended sum must run
};

constexpr float fltMax = std::numeric_limits<float>::max();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

const Boundary boundaries[] = {
    // 1 + 2^-24 + 2^-60: above the midpoint, but in double the last term is lost and the
    // tie then rounds to even, down to 1.
    {"above a tie only in extended precision", {1.0f, 0x1p-12f, 0x1p-30f}, {1.0f, 0x1p-12f, 0x1p-30f}, true},
    {"below a negative tie only in extended precision", {-1.0f, -0x1p-12f, 0x1p-30f}, {1.0f, 0x1p-12f, -0x1p-30f}, true},
    {"exact tie to even", {1.0f, 0x1p-12f, 0.0f}, {1.0f, 0x1p-12f, 1.0f}, true},
    {"exact cancellation to +0", {1e30f, -1e30f, 0.0f}, {1.0f, 1.0f, 1.0f}, true},
    {"a term lost in the extended sum too", {1e30f, 1.0f, -1e30f}, {1.0f, 1.0f, 1.0f}, true},
    {"half the smallest subnormal ties to +0", {0x1p-75f, 0.0f, 0.0f}, {0x1p-75f, 1.0f, 1.0f}, true},
    {"just above half the smallest subnormal", {0x1p-75f, 0x1p-100f, 0.0f}, {0x1p-75f, 0x1p-100f, 1.0f}, false},
    {"subnormal samples and taps", {1e-40f, -3e-39f, 1.4e-45f}, {0.5f, 0x1p-3f, 1e-41f}, false},
    {"a subnormal tap meets a large sample", {1e30f, 0.5f, 0.5f}, {1e-40f, 0.0f, 0.0f}, false},
    {"tie above the largest float rounds to infinity", {fltMax, 0x1p52f, 0.0f}, {1.0f, 0x1p51f, 1.0f}, true},
    {"just below that tie", {fltMax, 0x1p52f, -1.0f}, {1.0f, 0x1p51f, 1.0f}, true},
    {"NaN in the window", {nan, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}, true},
    {"infinity in the window", {-inf, 1.0f, 0.5f}, {1.0f, 1.0f, 1.0f}, true},
};

TEST(LegacyFir, SumsOnRoundingBoundariesMatchTheExtendedSum) {
    // Outputs 0..69 in three groups of the vector kernels; the crafted window is output 37's.
    constexpr std::uint64_t outputs = 70;
    constexpr std::uint64_t planted = 37;
    for (Environment environment : environments) {
        EnvironmentScope scope(environment);
        for (const Boundary& b : boundaries) {
            for (std::uint64_t step : {1u, 2u}) {
                std::vector<float> window = testSignal(Signal::fullScaleNoise, (outputs - 1) * step + 3, step);
                for (std::size_t t = 0; t < 3; ++t) {
                    window[planted * step + t] = b.samples[t];
                }
                const std::vector<float> taps(b.taps.begin(), b.taps.end());
                // The resamplers write with strides 1 and 2; any other takes the general path.
                for (std::uint64_t stride : {1u, 2u, 3u}) {
                    const FirRun expected = runAt(simd::Level::reference, window, step, taps, outputs, stride);
                    for (simd::Level level : runnableLevels()) {
                        const FirRun actual = runAt(level, window, step, taps, outputs, stride);
                        const std::string where = std::string(b.what) + ", " + name(environment) + ", step " +
                                                  std::to_string(step) + ", stride " + std::to_string(stride) + ", " +
                                                  simd::name(level);
                        EXPECT_TRUE(sameBits(expected.out, actual.out)) << where;
                        if (level != simd::Level::reference && b.undecidable) {
                            EXPECT_GE(actual.extended, 1u) << where;
                        }
                    }
                }
            }
        }
    }
}

// An undecidable sum planted in silence, its three terms at the start, the middle or the end
// of a long filter: the bound must see every sample an output reads, however far from the
// others, or the double sum's float (1 here) would stand for the legacy 1 + 2^-23.
TEST(LegacyFir, TheBoundSeesEverySampleOfTheWindow) {
    const Boundary& trap = boundaries[0];
    constexpr std::uint64_t outputs = 300;
    constexpr std::uint64_t planted = 211;
    EnvironmentScope scope(Environment::plain);
    for (std::uint64_t n : {59u, 466u}) {
        for (std::uint64_t first : {std::uint64_t{0}, n / 2, n - 3}) {
            for (std::uint64_t step : {1u, 2u}) {
                Noise noise(n + first);
                std::vector<float> taps(n);
                for (float& tap : taps) {
                    tap = static_cast<float>(noise.uniform());
                }
                std::vector<float> window((outputs - 1) * step + n, 0.0f);
                for (std::size_t t = 0; t < 3; ++t) {
                    taps[first + t] = trap.taps[t];
                    window[planted * step + first + t] = trap.samples[t];
                }
                const FirRun expected = runAt(simd::Level::reference, window, step, taps, outputs, 1);
                ASSERT_EQ(expected.out[planted], 1.0f + 0x1p-23f);
                for (simd::Level level : runnableLevels()) {
                    const FirRun actual = runAt(level, window, step, taps, outputs, 1);
                    const std::string where = std::to_string(n) + " taps, terms from " + std::to_string(first) +
                                              ", step " + std::to_string(step) + ", " + simd::name(level);
                    EXPECT_TRUE(sameBits(expected.out, actual.out)) << where;
                    if (level != simd::Level::reference) {
                        EXPECT_GE(actual.extended, 1u) << where;
                    }
                }
            }
        }
    }
}

TEST(LegacyFir, FixturesAreRealTraps) {
    // What a plain double sum would give differs from the legacy output: a vector path that
    // skipped the extended sum would fail the test above.
    EnvironmentScope scope(Environment::plain);
    const std::vector<float> window = {1.0f, 0x1p-12f, 0x1p-30f};
    const std::vector<float> taps = {1.0f, 0x1p-12f, 0x1p-30f};
    float legacy = 0.0f;
    convolveExtended(window.data(), 1, taps.data(), 3, 1, &legacy, 1);
    EXPECT_EQ(legacy, 1.0f + 0x1p-23f);
    EXPECT_EQ(static_cast<float>(1.0 + 0x1p-24 + 0x1p-60), 1.0f);

    const std::vector<float> lost = {1e30f, 1.0f, -1e30f};
    const std::vector<float> ones = {1.0f, 1.0f, 1.0f};
    convolveExtended(lost.data(), 1, ones.data(), 3, 1, &legacy, 1);
    EXPECT_EQ(legacy, 0.0f);  // not the exact sum, 1: the legacy rounding is what counts
}

// Random filters, mirrored ones (folded by the vector sums) among them, over long windows
// of every kind of signal. On ordinary signals the vector sums decide nearly every output.
TEST(LegacyFir, LongRunsMatchTheExtendedSum) {
    struct Shape {
        std::size_t taps;
        std::size_t leading;  // taps before the mirrored part; taps means none is mirrored
    };
    const Shape shapes[] = {{59, 0}, {60, 1}, {466, 1}, {117, 0}, {1015, 0}, {40, 40}, {11, 0}};
    constexpr std::uint64_t outputs = 300;
    for (const Shape& shape : shapes) {
        Noise noise(shape.taps);
        std::vector<float> taps(shape.taps);
        for (std::size_t t = 0; t < shape.taps; ++t) {
            taps[t] = static_cast<float>(noise.uniform() / (1.0 + std::fabs(static_cast<double>(t) - shape.taps / 2.0)));
        }
        for (std::size_t i = 0; shape.leading + i < shape.taps - 1 - i && shape.leading < shape.taps; ++i) {
            taps[shape.taps - 1 - i] = taps[shape.leading + i];
        }
        for (Signal signal : signals) {
            for (std::uint64_t step : {1u, 2u}) {
                const std::vector<float> window = testSignal(signal, (outputs - 1) * step + shape.taps, shape.taps + step);
                for (Environment environment : environments) {
                EnvironmentScope scope(environment);
                const FirRun expected = runAt(simd::Level::reference, window, step, taps, outputs, 1);
                for (simd::Level level : runnableLevels()) {
                    const FirRun actual = runAt(level, window, step, taps, outputs, 1);
                    EXPECT_TRUE(sameBits(expected.out, actual.out)) << shape.taps << " taps, " << name(signal) << ", step "
                                                                    << step << ", " << name(environment) << ", "
                                                                    << simd::name(level);
                    if (signal == Signal::music || signal == Signal::fullScaleNoise) {
                        EXPECT_LE(actual.extended, outputs / 100) << shape.taps << " taps, " << name(signal);
                    }
                }
                }
            }
        }
    }
}

} // namespace
