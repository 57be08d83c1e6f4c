#include "ambrel/core_kernels.h"
#include "ambrel/gain_law.h"

#include "exactness_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using ambrel::corekernels::ReductionLaw;
using namespace ambrel::testing;

using Kernel = std::size_t (*)(const double*, std::size_t, const ReductionLaw&, const double*, const double*, double,
                               const float*, double*, float*, float*);

struct KernelAtLevel {
    simd::Level level;
    Kernel kernel;
    std::size_t width;  // lanes: the kernel leaves a tail of length % width to the caller
};

// The kernels this CPU runs.
std::vector<KernelAtLevel> kernels() {
    std::vector<KernelAtLevel> runnable;
    for (const KernelAtLevel& k : {KernelAtLevel{simd::Level::avx2, ambrel::corekernels::reductionGainsAvx2, 4},
                                   KernelAtLevel{simd::Level::fma, ambrel::corekernels::reductionGainsFma, 4},
                                   KernelAtLevel{simd::Level::avx512, ambrel::corekernels::reductionGainsAvx512, 8}}) {
        if (static_cast<int>(simd::supportedLevel()) >= static_cast<int>(k.level)) {
            runnable.push_back(k);
        }
    }
    return runnable;
}

double libraryGain(double envelope, double slopeGain) { return std::pow(envelope, -0.98) * slopeGain; }

// A main-stage law with the given threshold: 1 up to it, the power form above.
ReductionLaw mainLaw(double threshold, double slopeGain) {
    return {threshold, std::nextafter(threshold, HUGE_VAL), slopeGain};
}

// Envelopes as the limiter makes them: advanceEnvelope over the larger magnitude of a stereo
// signal times `drive`, with runs of release steps between the peaks.
std::vector<double> limiterEnvelopes(Signal signal, std::size_t count, double drive, double attack) {
    const std::vector<float> left = testSignal(signal, count, 5);
    const std::vector<float> right = testSignal(signal, count, 6);
    std::vector<double> envelopes(count);
    double e = 0.0;
    for (std::size_t j = 0; j < count; ++j) {
        const double level =
            drive * std::max(std::fabs(static_cast<double>(left[j])), std::fabs(static_cast<double>(right[j])));
        e = ambrel::advanceEnvelope(level, e, attack);
        envelopes[j] = e;
    }
    return envelopes;
}

// The approximation itself: with every sample and pair zero, every float derived from a
// gain is zero, so the kernel keeps every gain of the power form.
TEST(ReductionGains, PowerFormStaysWithinItsBoundOfTheLibrary) {
    if (kernels().empty()) {
        GTEST_SKIP() << "no AVX2";
    }
    struct Envelopes {
        const char* what;
        std::vector<double> values;
        double bound;  // proven against the exact power; the library adds its own few units
    };
    std::vector<double> spread = {
        0x1p-126, 0x1p126, 1.0, 0x1.6a09e667f3bcdp+0, 0x1.6a09e667f3bcep+0, std::nextafter(1.0, 0.0), 0.5, 2.0, 1e-30,
        1e30,     3.0e-5,  7.25};
    Noise noise(7);
    while (spread.size() < 400004) {
        spread.push_back(std::exp2(126.0 * noise.uniform()));  // log-uniform over the domain
    }
    // One release from 1e30 down to about 1e-2: every step small, so the chains of small steps
    // run to their limit and start again.
    std::vector<double> release(400000);
    double e = 1e30;
    for (double& value : release) {
        e = ambrel::advanceEnvelope(0.0, e, 0.5);
        value = e;
    }
    const Envelopes sets[] = {
        {"spread over the domain (direct evaluations)", spread, 0x1p-45},
        {"one long release", release, 0x1p-42},
        {"a limiter's envelopes on music", limiterEnvelopes(Signal::music, 400000, 4.0, 0.05), 0x1p-42},
        // The default release's slow attack: nearly every step small, runs of rising steps.
        {"a limiter's envelopes on music, slow attack", limiterEnvelopes(Signal::music, 400000, 4.0, 2.8e-5), 0x1p-42},
        {"a limiter's envelopes on square waves", limiterEnvelopes(Signal::square, 400000, 2.0, 0.5), 0x1p-42},
    };
    for (const Envelopes& set : sets) {
        const std::size_t count = set.values.size();
        const std::vector<double> zeros(count, 0.0);
        const std::vector<float> zeroPairs(2 * count, 0.0f);
        std::vector<double> gains(count);
        std::vector<float> outLeft(count), outRight(count);
        for (const KernelAtLevel& k : kernels()) {
            for (double slopeGain : {1.0, 0.0125, 0.7}) {
                const std::size_t undecided =
                    k.kernel(set.values.data(), count, mainLaw(0x1p-127, slopeGain), zeros.data(), zeros.data(), 0.9,
                             zeroPairs.data(), gains.data(), outLeft.data(), outRight.data());
                ASSERT_EQ(undecided, count % k.width) << set.what;
                double worst = 0.0;
                for (std::size_t j = 0; j < count / k.width * k.width; ++j) {
                    if (set.values[j] > 0x1p-127) {
                        const double library = libraryGain(set.values[j], slopeGain);
                        worst = std::max(worst, std::fabs(gains[j] / library - 1.0));
                    }
                }
                EXPECT_LT(worst, set.bound + 0x1p-50)
                    << set.what << ", " << simd::name(k.level) << ", slope gain " << slopeGain;
            }
        }
    }
}

// Where the law is 1, where it is not the power form and where the power form is outside
// the kernel's domain, and a sample or meter value on a float rounding boundary: the gain,
// the outputs or both are left to the caller, as NaN.
TEST(ReductionGains, LanesItCannotDecideAreLeftToTheLibrary) {
    if (kernels().empty()) {
        GTEST_SKIP() << "no AVX2";
    }
    constexpr double makeup = 1.25;
    constexpr double slopeGain = 0.5;
    constexpr double envelope = 3.0;
    const double gain = libraryGain(envelope, slopeGain);
    // Halfway between the floats 0.75 and its successor: a tie for float().
    const double tie = (0.75 + static_cast<double>(std::nextafter(0.75f, 1.0f))) / 2.0;
    struct Case {
        const char* what;
        double envelope;
        double left;
        double right;
        float pair;
        bool decided;
        double expected;  // the decided gain where it is exact
        double slope = slopeGain;
        bool rightPairOnly = false;  // the pair goes to the right channel, the left keeps 1
        bool outputsDecided = decided;
    };
    const Case cases[] = {
        {"in reduction, ordinary sample", envelope, 0.31, -0.2, 1.0f, true, 0.0},
        {"below the threshold", 0.05, 0.31, 0.21, 1.0f, true, 1.0},
        {"at the threshold", 0.1, 0.31, 0.21, 1.0f, true, 1.0},
        {"left output on a tie", envelope, tie / (gain * makeup), 0.21, 1.0f, false, 0.0},
        {"right output on a tie", envelope, 0.31, -tie / (gain * makeup), 1.0f, false, 0.0},
        // A slope gain that puts gain * 0.75 on the tie.
        {"meter value on a tie", envelope, 0.31, 0.2, 0.75f, false, 0.0, tie / (libraryGain(envelope, 1.0) * 0.75)},
        {"right meter value on a tie", envelope, 0.31, 0.2, 0.75f, false, 0.0,
         tie / (libraryGain(envelope, 1.0) * 0.75), true},
        {"above the domain", 0x1p127, 0.31, 0.21, 1.0f, false, 0.0},
        // A gain of 1 is exact, but the output still has to be told.
        {"below the threshold, left output on a tie", 0.05, tie / makeup, 0.21, 1.0f, true, 1.0, slopeGain, false,
         false},
        {"below the threshold, right output on a tie", 0.05, 0.31, -tie / makeup, 1.0f, true, 1.0, slopeGain, false,
         false},
    };
    for (const KernelAtLevel& k : kernels()) {
        for (Environment environment : environments) {
            EnvironmentScope scope(environment);
            for (const Case& c : cases) {
                const ReductionLaw law = mainLaw(0.1, c.slope);
                // The case in every lane position of a group, ordinary lanes beside it, and a
                // tail of two that the kernel leaves to the library.
                const std::size_t size = k.width + 2;
                for (std::size_t lane = 0; lane < k.width; ++lane) {
                    std::vector<double> envelopes(size, envelope), left(size, 0.31), right(size, 0.21),
                        gains(size, -1.0);
                    std::vector<float> pairs(2 * size, 1.0f), outLeft(size, -1.0f), outRight(size, -1.0f);
                    envelopes[lane] = c.envelope;
                    left[lane] = c.left;
                    right[lane] = c.right;
                    pairs[2 * lane + 1] = c.pair;
                    pairs[2 * lane] = c.rightPairOnly ? 1.0f : c.pair;
                    const std::string where = std::string(c.what) + ", lane " + std::to_string(lane) + ", " +
                                              name(environment) + ", " + simd::name(k.level);
                    // A pair on a tie only matters when it is checked at all.
                    const bool withPairs = c.pair != 1.0f;
                    const std::size_t undecided =
                        k.kernel(envelopes.data(), size, law, left.data(), right.data(), makeup, pairs.data(),
                                 gains.data(), outLeft.data(), outRight.data());
                    EXPECT_EQ(undecided, (c.outputsDecided ? 0u : 1u) + 2u) << where;
                    EXPECT_TRUE(std::isnan(gains[size - 2]) && std::isnan(gains[size - 1])) << where;
                    EXPECT_TRUE(std::isnan(outLeft[size - 1]) && std::isnan(outRight[size - 1])) << where;
                    EXPECT_EQ(std::isnan(gains[lane]), !c.decided) << where;
                    if (c.decided && c.expected != 0.0) {
                        EXPECT_EQ(gains[lane], c.expected) << where;
                    }
                    EXPECT_EQ(std::isnan(outLeft[lane]), !c.outputsDecided) << where;
                    EXPECT_EQ(std::isnan(outRight[lane]), !c.outputsDecided) << where;
                    if (c.outputsDecided) {
                        EXPECT_EQ(outLeft[lane], ambrel::applyGain(gains[lane], left[lane], makeup)) << where;
                        EXPECT_EQ(outRight[lane], ambrel::applyGain(gains[lane], right[lane], makeup)) << where;
                    }
                    if (withPairs) {
                        // Without the pairs (the soft stage), the same lane is decided.
                        k.kernel(envelopes.data(), size, law, left.data(), right.data(), makeup, nullptr,
                                 gains.data(), outLeft.data(), outRight.data());
                        EXPECT_FALSE(std::isnan(gains[lane])) << where;
                        EXPECT_FALSE(std::isnan(outLeft[lane])) << where;
                    }
                }
            }
        }
    }
}

// The knee between the two regions of a soft-knee law is never the kernel's.
TEST(ReductionGains, TheKneeIsLeftToTheLibrary) {
    if (kernels().empty()) {
        GTEST_SKIP() << "no AVX2";
    }
    const ReductionLaw law{0.5, 0.9, 0.8};
    const double pattern[] = {0.4, 0.5, 0.7, 0.9};  // below, at the start of, inside and after the knee
    for (const KernelAtLevel& k : kernels()) {
        std::vector<double> envelopes(k.width);
        for (std::size_t j = 0; j < k.width; ++j) {
            envelopes[j] = pattern[j % 4];
        }
        const std::vector<double> samples(k.width, 0.25);
        std::vector<double> gains(k.width);
        std::vector<float> out(k.width);
        EXPECT_EQ(k.kernel(envelopes.data(), k.width, law, samples.data(), nullptr, 1.0, nullptr, gains.data(),
                           out.data(), nullptr),
                  k.width / 4);
        for (std::size_t j = 0; j < k.width; ++j) {
            const double e = envelopes[j];
            EXPECT_EQ(std::isnan(gains[j]), e == 0.7) << j << ", " << simd::name(k.level);
            if (e <= 0.5) {
                EXPECT_EQ(gains[j], 1.0) << j;
            }
        }
    }
}

// Over long runs of samples, every gain the kernel keeps gives the legacy stage output and
// meter value, and every output it writes is the legacy one, in every floating-point
// environment a host may set.
TEST(ReductionGains, KeptGainsGiveTheLegacyFloats) {
    if (kernels().empty()) {
        GTEST_SKIP() << "no AVX2";
    }
    constexpr std::size_t count = 200000;
    constexpr double makeup = 1.1220184543019633;
    constexpr double slopeGain = 0.31;
    const ReductionLaw law = mainLaw(0.2, slopeGain);
    for (Signal signal : {Signal::music, Signal::fullScaleNoise, Signal::huge, Signal::wideRange}) {
        const std::vector<float> left = testSignal(signal, count, 3);
        const std::vector<float> right = testSignal(signal, count, 4);
        Noise noise(11);
        std::vector<double> envelopes(count), l(count), r(count), gains(count);
        std::vector<float> pairs(2 * count), outLeft(count), outRight(count);
        double e = 0.0;
        for (std::size_t j = 0; j < count; ++j) {
            l[j] = left[j];
            r[j] = right[j];
            // The limiter's own envelope (release runs between peaks), driven hard.
            e = ambrel::advanceEnvelope(2.0 * std::max(std::fabs(l[j]), std::fabs(r[j])), e, 0.2);
            envelopes[j] = e;
            pairs[2 * j] = pairs[2 * j + 1] = static_cast<float>(0.5 + 0.5 * std::fabs(noise.uniform()));
        }
        for (const KernelAtLevel& k : kernels()) {
            for (Environment environment : environments) {
                EnvironmentScope scope(environment);
                k.kernel(envelopes.data(), count, law, l.data(), r.data(), makeup, pairs.data(), gains.data(),
                         outLeft.data(), outRight.data());
                std::size_t mismatches = 0;
                std::size_t outputs = 0;
                for (std::size_t j = 0; j < count; ++j) {
                    if (std::isnan(gains[j])) {
                        continue;
                    }
                    const double legacy = envelopes[j] > law.unityUpTo ? libraryGain(envelopes[j], slopeGain) : 1.0;
                    const auto same = [](float a, float b) {
                        return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
                    };
                    if (!std::isnan(outLeft[j])) {
                        ++outputs;
                        mismatches += !same(outLeft[j], ambrel::applyGain(legacy, l[j], makeup));
                        mismatches += !same(outRight[j], ambrel::applyGain(legacy, r[j], makeup));
                    }
                    mismatches +=
                        !same(ambrel::applyGain(gains[j], l[j], makeup), ambrel::applyGain(legacy, l[j], makeup));
                    mismatches +=
                        !same(ambrel::applyGain(gains[j], r[j], makeup), ambrel::applyGain(legacy, r[j], makeup));
                    mismatches +=
                        !same(static_cast<float>(gains[j] * pairs[2 * j]), static_cast<float>(legacy * pairs[2 * j]));
                }
                EXPECT_EQ(mismatches, 0u) << name(signal) << ", " << name(environment) << ", " << simd::name(k.level);
                // Most outputs are the kernel's (a wide range has many it leaves: subnormal ones).
                EXPECT_GT(outputs, count / 4) << name(signal) << ", " << name(environment);
            }
        }
    }
}

}  // namespace
