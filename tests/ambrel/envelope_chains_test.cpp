#include "ambrel/envelope_chains.h"
#include "ambrel/gain_law.h"

#include "exactness_support.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace ambrel::testing;

bool fmaRuns() { return static_cast<int>(simd::supportedLevel()) >= static_cast<int>(simd::Level::fma); }

// Detector levels as the core makes them: magnitudes of a test signal times a trim, with a
// few non-finite levels in the wide-range signal.
std::vector<double> levelsOf(Signal kind, std::size_t count, std::uint64_t seed) {
    const std::vector<float> x = testSignal(kind, count, seed);
    std::vector<double> levels(count);
    for (std::size_t i = 0; i < count; ++i) {
        levels[i] = std::fabs(static_cast<double>(x[i]) * 1.4125375446227544);
    }
    if (kind == Signal::wideRange && count > 300) {
        levels[100] = std::numeric_limits<double>::quiet_NaN();
        levels[200] = std::numeric_limits<double>::infinity();
        levels[201] = 0.5;
    }
    return levels;
}

// Levels far above an envelope that starts small: a long attack, where the fused prediction
// and the x87's two roundings part now and then even at 64 bits.
std::vector<double> steepAttack(std::size_t count, std::uint64_t seed) {
    Noise noise(seed);
    std::vector<double> levels(count);
    for (double& level : levels) {
        level = 1e6 * (1.5 + noise.uniform());
    }
    return levels;
}

// The reference chain: advanceEnvelope sample by sample.
std::vector<double> referenceChain(const std::vector<double>& levels, double& envelope, double attack) {
    std::vector<double> out(levels.size());
    for (std::size_t i = 0; i < levels.size(); ++i) {
        envelope = ambrel::advanceEnvelope(levels[i], envelope, attack);
        out[i] = envelope;
    }
    return out;
}

::testing::AssertionResult sameDoubles(const std::vector<double>& expected, const std::vector<double>& actual) {
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (std::bit_cast<std::uint64_t>(expected[i]) != std::bit_cast<std::uint64_t>(actual[i])) {
            return ::testing::AssertionFailure()
                   << "step " << i << ": expected " << expected[i] << ", got " << actual[i];
        }
    }
    return ::testing::AssertionSuccess();
}

// The soft and main stages' attack coefficients at the lowest, a common and the highest
// rate, and an attack of 1 (the envelope takes the level at once).
std::vector<double> attacks() {
    std::vector<double> a;
    for (double rate : {8000.0, 44100.0, 384000.0}) {
        const auto c = ambrel::recoverCoefficients(rate, ambrel::defaultRawParameters());
        a.push_back(c.softAttack);
        a.push_back(c.mainAttack);
    }
    a.push_back(1.0);
    return a;
}

// Every stored envelope must be the reference's, in every environment and for every signal,
// whatever the predictions did; the x87 at 53 bits rounds the attack step three times to
// double, where the fused prediction rounds twice, so the fallback is taken there too.
TEST(EnvelopeChains, OneRunMatchesTheReferenceChain) {
    if (!fmaRuns()) {
        GTEST_SKIP() << "this CPU has no FMA";
    }
    const std::size_t count = 3000;
    for (Environment environment : environments) {
        std::size_t missed = 0;
        for (Signal kind : signals) {
            for (double attack : attacks()) {
                SCOPED_TRACE(std::string(name(environment)) + ", " + name(kind) + ", attack " +
                             std::to_string(attack));
                const EnvironmentScope scope(environment);
                std::vector<double> levels = levelsOf(kind, count, 3);
                // Silence from a raised envelope: a release all the way.
                const double start = kind == Signal::silence ? 0.8 : 0.0;
                double expectedEnvelope = start;
                const std::vector<double> expected = referenceChain(levels, expectedEnvelope, attack);
                ambrel::EnvelopeRun run{levels.data(), count, start, attack};
                missed += ambrel::corekernels::envelopeRunFma(run);
                EXPECT_TRUE(sameDoubles(expected, levels));
                EXPECT_EQ(std::bit_cast<std::uint64_t>(expectedEnvelope), std::bit_cast<std::uint64_t>(run.envelope));
            }
        }
        if (environment == Environment::doublePrecision) {
            EXPECT_GT(missed, 0u) << "the fallback was not exercised";
        }
    }
}

// Two chains of different lengths (either one longer, one empty) in every environment.
TEST(EnvelopeChains, TwoRunsMatchTwoReferenceChains) {
    if (!fmaRuns()) {
        GTEST_SKIP() << "this CPU has no FMA";
    }
    const auto c = ambrel::recoverCoefficients(44100.0, ambrel::defaultRawParameters());
    struct Lengths {
        std::size_t first;
        std::size_t second;
    };
    std::size_t missed = 0;
    for (Environment environment : environments) {
        for (const Lengths lengths :
             {Lengths{64, 64}, Lengths{64, 37}, Lengths{5, 3000}, Lengths{3000, 2999}, Lengths{0, 20}, Lengths{1, 0}}) {
            for (Signal kind : {Signal::music, Signal::square, Signal::subnormal, Signal::wideRange}) {
                SCOPED_TRACE(std::string(name(environment)) + ", " + name(kind) + ", lengths " +
                             std::to_string(lengths.first) + " and " + std::to_string(lengths.second));
                const EnvironmentScope scope(environment);
                std::vector<double> first = levelsOf(kind, lengths.first, 5);
                std::vector<double> second = steepAttack(lengths.second, 6);
                ambrel::EnvelopeRun a{first.data(), first.size(), 0.3, c.softAttack};
                ambrel::EnvelopeRun b{second.data(), second.size(), 1e-3, c.mainAttack};
                double firstEnvelope = a.envelope;
                double secondEnvelope = b.envelope;
                const std::vector<double> expectedFirst = referenceChain(first, firstEnvelope, a.attack);
                const std::vector<double> expectedSecond = referenceChain(second, secondEnvelope, b.attack);
                missed += ambrel::corekernels::twoEnvelopeRunsFma(a, b);
                EXPECT_TRUE(sameDoubles(expectedFirst, first));
                EXPECT_TRUE(sameDoubles(expectedSecond, second));
                EXPECT_EQ(std::bit_cast<std::uint64_t>(firstEnvelope), std::bit_cast<std::uint64_t>(a.envelope));
                EXPECT_EQ(std::bit_cast<std::uint64_t>(secondEnvelope), std::bit_cast<std::uint64_t>(b.envelope));
            }
        }
    }
    EXPECT_GT(missed, 0u) << "the fallback was not exercised";
}

// A prediction that misses must hand the chain the step's own value: a chain that went on
// from the missed prediction would drift from the reference for good after the first miss.
TEST(EnvelopeChains, MissedPredictionsInThePlainEnvironment) {
    if (!fmaRuns()) {
        GTEST_SKIP() << "this CPU has no FMA";
    }
    const auto c = ambrel::recoverCoefficients(44100.0, ambrel::defaultRawParameters());
    std::vector<double> levels = steepAttack(20000, 11);
    ambrel::EnvelopeRun run{levels.data(), levels.size(), 1e-3, c.mainAttack};
    double envelope = run.envelope;
    const std::vector<double> expected = referenceChain(levels, envelope, run.attack);
    const std::size_t missed = ambrel::corekernels::envelopeRunFma(run);
    EXPECT_GT(missed, 0u);
    EXPECT_TRUE(sameDoubles(expected, levels));
}

} // namespace
