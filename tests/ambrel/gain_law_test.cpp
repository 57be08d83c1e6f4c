/*
 * Checks how raw parameters and a sample rate become gain coefficients, then the per-sample
 * functions that use them. The coefficient tests start from the default raw set, change a few
 * entries and compare with reference numbers; the later ones feed coefficients or plain values to
 * the envelope step and the two gain stages. Exact comparisons pin a branch or a rounding, while
 * ratios pin the relative precision of values as small as 1e-18. No state is shared between tests,
 * so their order does not matter.
 */
#include "ambrel/gain_law.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

using ambrel::Parameter;

// Both attack coefficients depend on the release entry, which is why the attack tests vary it: raw
// 1 gives a soft attack near 6.8e-4, raw 100 one near 1.3e-9. The other entries keep their
// defaults.
ambrel::RawParameters withRelease(int release) {
    auto raw = ambrel::defaultRawParameters();
    raw[ambrel::index(Parameter::release)] = release;
    return raw;
}

TEST(GainLaw, DefaultCoefficientsAt44100) {
    const auto c = ambrel::recoverCoefficients(44100.0, ambrel::defaultRawParameters());
    struct Field {
        const char* name;
        double actual;
        double expected;
    };
    const Field fields[] = {
        {"leftGain", c.leftGain, 1.0},
        {"rightGain", c.rightGain, 1.0},
        {"linearThreshold", c.linearThreshold, 0.7943282347},
        {"mainThreshold", c.mainThreshold, 0.6309573445},
        {"kneeThreshold", c.kneeThreshold, 0.5011872336},
        {"slopeGain", c.slopeGain, 0.6367955209},
        {"kneeLow", c.kneeLow, 0.2818382931},
        {"kneeHigh", c.kneeHigh, 0.8912509381},
        {"makeup", c.makeup, 1.1220184543},
        {"releaseStep", c.releaseStep, 0.0001841764560172},
    };
    // 5e-11 is half a unit in the tenth decimal, the last one the thresholds are written to. Those
    // are successive powers of 0.7943: -2, -4 and -6 dB.
    for (const auto& f : fields) {
        EXPECT_NEAR(f.actual, f.expected, 5e-11) << f.name;
    }
    EXPECT_EQ(c.ceiling, 1.0f);
}

struct AttackCase {
    int release;
    double soft;
    double main;
};

TEST(GainLaw, AttackCoefficientsNeedExtendedPrecision) {
    const AttackCase cases[] = {
        {1, 6.784828774e-4, 7.486985403e-4},
        {100, 1.2871851337e-9, 2.8098546253e-5},
        {100000, 0.0, 0.0},
    };
    for (const auto& a : cases) {
        const auto c = ambrel::recoverCoefficients(44100.0, withRelease(a.release));
        // An expected 0 cannot serve as a divisor, so this case asks for exact zeros instead of a
        // ratio.
        if (a.soft == 0.0) {
            EXPECT_EQ(c.softAttack, 0.0) << a.release;
            EXPECT_EQ(c.mainAttack, 0.0) << a.release;
        } else {
            // Dividing by the expectation makes the tolerance relative; an absolute 1e-9 would let
            // 0.3e-9 pass for 1.287e-9.
            EXPECT_NEAR(c.softAttack / a.soft, 1.0, 1e-9) << a.release;
            EXPECT_NEAR(c.mainAttack / a.main, 1.0, 1e-9) << a.release;
        }
    }
}

TEST(GainLaw, AttackKeepsDigitsThatDoubleLoses) {
    // In double, 1 - H cancels: the soft attack at raw 100 would be off by 2e-10 relative
    // and the main attack at raw 1000 by 3 percent (2.7756e-18).
    const auto c100 = ambrel::recoverCoefficients(44100.0, withRelease(100));
    // The tolerance has to stay below the 2e-10 error named above, or a plain double computation
    // would pass as well.
    EXPECT_NEAR(c100.softAttack / 1.2871851337204637e-9, 1.0, 5e-11);
    const auto c1000 = ambrel::recoverCoefficients(44100.0, withRelease(1000));
    EXPECT_NEAR(c1000.mainAttack / 2.6983081567732992e-18, 1.0, 1e-6);
    // Once 1000^y leaves even the extended range the coefficient is exactly 0.
    const auto c6000 = ambrel::recoverCoefficients(44100.0, withRelease(6000));
    EXPECT_EQ(c6000.softAttack, 0.0);
}

TEST(GainLaw, RateUsesSinglePrecision) {
    // 44100.001 rounds to 44100.0f, so the coefficients are identical.
    const auto a = ambrel::recoverCoefficients(44100.0, ambrel::defaultRawParameters());
    // Floats near 44100 are 2^-8, about 0.0039, apart, so an offset of 0.001 is less than half a
    // step and vanishes.
    const auto b = ambrel::recoverCoefficients(44100.001, ambrel::defaultRawParameters());
    EXPECT_EQ(a.mainAttack, b.mainAttack);
    EXPECT_EQ(a.softAttack, b.softAttack);
}

TEST(GainLaw, RateLimits) {
    const double rates[] = {7999.0, 384001.0, std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity(), -44100.0, 0.0};
    for (double rate : rates) {
        try {
            ambrel::recoverCoefficients(rate, ambrel::defaultRawParameters());
            // Reached only when the call returns normally. Another exception type is not caught
            // here and fails the test by itself.
            ADD_FAILURE() << "accepted rate " << rate;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "supported reconstruction rates: 8000..384000 Hz");
        }
    }
    EXPECT_NO_THROW(ambrel::recoverCoefficients(8000.0, ambrel::defaultRawParameters()));
    EXPECT_NO_THROW(ambrel::recoverCoefficients(384000.0, ambrel::defaultRawParameters()));
}

TEST(GainLaw, TrimsCeilingAndMakeup) {
    auto raw = ambrel::defaultRawParameters();
    // Raw levels count hundredths of a decibel: -600 is -6 dB, and -2000 is -20 dB, a gain of 0.1.
    raw[ambrel::index(Parameter::inputLeft)] = -600;
    raw[ambrel::index(Parameter::inputRight)] = -2000;
    raw[ambrel::index(Parameter::outputCeiling)] = -30;
    raw[ambrel::index(Parameter::threshold)] = -1000;
    const auto c = ambrel::recoverCoefficients(48000.0, raw);
    EXPECT_NEAR(c.leftGain, std::pow(10.0, -6.0 / 20.0), 1e-15);
    EXPECT_NEAR(c.rightGain, 0.1, 1e-15);
    EXPECT_EQ(c.ceiling, static_cast<float>(std::pow(10.0, -0.3 / 20.0)));
    // Half of (ceiling - threshold) = 4.85 dB of make-up.
    EXPECT_NEAR(c.makeup, std::pow(10.0, 4.85 / 20.0), 1e-14);
}

TEST(GainLaw, EnvelopeAttackAndRelease) {
    EXPECT_DOUBLE_EQ(ambrel::advanceEnvelope(1.0, 0.0, 0.5), 0.5);
    // Release scales the envelope by 1 - 0.0001841764560172 and does not use the attack argument.
    EXPECT_EQ(ambrel::advanceEnvelope(0.2, 1.0, 0.5), 0.9998158235439828);
    EXPECT_EQ(ambrel::advanceEnvelope(1.0, 1.0, 0.5), 0.9998158235439828);  // equal is release
    // NaN compares false with everything, so it takes the release path and does not enter the
    // envelope.
    EXPECT_EQ(ambrel::advanceEnvelope(std::numeric_limits<double>::quiet_NaN(), 1.0, 0.5),
              0.9998158235439828);
    // With an attack of 0 the envelope never rises.
    double env = 0.0;
    for (int i = 0; i < 100; ++i) env = ambrel::advanceEnvelope(1.0, env, 0.0);
    EXPECT_EQ(env, 0.0);
}

TEST(GainLaw, ReleaseFactorIsRoundedFromExtendedProduct) {
    // x * R evaluated in extended precision and rounded once can differ from the double product.
    const double r = 0.9998158235439828;
    int differences = 0;
    double x = 0.7;
    // Each result is the next input, so the decay from 0.7 tries a new mantissa at every step.
    for (int i = 0; i < 2000; ++i) {
        const double next = ambrel::advanceEnvelope(0.0, x, 0.0);
        const long double exact = static_cast<long double>(x) * (1.0L - 0.0001841764560172L);
        EXPECT_EQ(next, static_cast<double>(exact));
        if (next != x * r) ++differences;
        x = next;
    }
    // Without at least one differing product the loop could not tell the two ways of rounding
    // apart.
    EXPECT_GT(differences, 0);
}

TEST(GainLaw, StageBoundaries) {
    const auto c = ambrel::recoverCoefficients(44100.0, ambrel::defaultRawParameters());
    EXPECT_EQ(ambrel::mainGain(c.mainThreshold, c), 1.0);
    EXPECT_EQ(ambrel::mainGain(0.1, c), 1.0);
    // At an envelope of 1 the gain (T / env)^0.98 reduces to T^0.98, which is slopeGain.
    EXPECT_NEAR(ambrel::mainGain(1.0, c), c.slopeGain, 1e-15);
    EXPECT_NEAR(ambrel::mainGain(2.0, c), std::pow(c.mainThreshold / 2.0, 0.98), 1e-14);

    EXPECT_EQ(ambrel::softKneeGain(c.kneeLow, c), 1.0);
    // The upper edge already belongs to the branch above the knee, which works with T^2 (-4 dB)
    // and gives 0.98 * (-4 + 1) = -2.94 dB. One double lower, the knee works with T^3 (-6 dB) and
    // gives -4.9 dB.
    EXPECT_EQ(ambrel::softKneeGain(c.kneeHigh, c), std::pow(c.kneeHigh, -0.98) * c.slopeGain);
    // Just inside the knee the curve starts at unity (h = 1).
    const double inside = std::nextafter(c.kneeLow, 1.0);
    EXPECT_NEAR(ambrel::softKneeGain(inside, c), 1.0, 1e-12);
    // Just below the upper edge h is 50: T^3^(49/50) * env^(-49/50).
    const double below = std::nextafter(c.kneeHigh, 0.0);
    EXPECT_NEAR(ambrel::softKneeGain(below, c),
                std::pow(c.kneeThreshold, 0.98) * std::pow(below, -0.98), 1e-12);
}

} // namespace
