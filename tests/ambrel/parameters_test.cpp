#include "ambrel/parameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

using ambrel::Parameter;

namespace {

struct NormalizeCase {
    Parameter parameter;
    int raw;
    double normalized;
};

TEST(LegacyParameters, NormalisesToSinglePrecisionValues) {
    const NormalizeCase cases[] = {
        {Parameter::release, 1, 0.0},
        {Parameter::release, 100000, 1.0},
        {Parameter::release, 100, 0.09954637289047241},
        {Parameter::threshold, -200, 0.9333333373069763},
        {Parameter::threshold, 500, 1.0},       // clamped to 0 dB
        {Parameter::threshold, -99999, 0.0},    // clamped to -30 dB
        {Parameter::legacySelector, 11, 1.0},
        {Parameter::hardSoft, 1, 1.0},
    };
    for (const auto& c : cases) {
        const double n = ambrel::toNormalized(c.parameter, c.raw);
        EXPECT_EQ(n, c.normalized) << "parameter " << ambrel::index(c.parameter) << " raw " << c.raw;
        EXPECT_EQ(n, static_cast<double>(static_cast<float>(n)));
    }
}

struct DenormalizeCase {
    Parameter parameter;
    double normalized;
    int raw;
};

TEST(LegacyParameters, DenormalisesByTruncation) {
    const DenormalizeCase cases[] = {
        {Parameter::release, 0.0, 1},
        {Parameter::release, 0.25, 463},
        {Parameter::release, 0.5, 3066},
        {Parameter::release, 0.75, 17701},
        {Parameter::release, 1.0, 100000},
        {Parameter::release, 0.09954637289047241, 99},  // the default does not survive
        {Parameter::threshold, 0.9333333373069763, -200},
        {Parameter::legacySelector, 0.5, 5},  // 5.5 truncated
        {Parameter::threshold, -3.0, -3000},  // clamped
        {Parameter::threshold, 7.0, 0},
        {Parameter::release, 2.0, 100000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ambrel::fromNormalized(c.parameter, c.normalized), c.raw)
            << "parameter " << ambrel::index(c.parameter) << " value " << c.normalized;
    }
}

TEST(LegacyParameters, LogarithmicTopSnapsToMaximum) {
    // Every single-precision value close to 1 must reach the maximum release.
    float n = 1.0f;
    for (int i = 0; i < 4; ++i) {
        n = std::nextafter(n, 0.0f);
        const int raw = ambrel::fromNormalized(Parameter::release, n);
        EXPECT_GE(raw, 99990);
    }
    EXPECT_EQ(ambrel::fromNormalized(Parameter::release, 0.9999999), 100000);
}

TEST(LegacyParameters, ErrorsComeInTheirOrder) {
    const auto bad = static_cast<Parameter>(10);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto message = [](auto&& call) -> std::string {
        try {
            call();
        } catch (const std::invalid_argument& e) {
            return std::string("invalid_argument:") + e.what();
        } catch (const std::out_of_range& e) {
            return std::string("out_of_range:") + e.what();
        }
        return "none";
    };
    EXPECT_EQ(message([&] { ambrel::fromNormalized(bad, nan); }),
              "invalid_argument:nonfinite normalized value");
    EXPECT_EQ(message([&] { ambrel::fromNormalized(Parameter::threshold, -nan); }),
              "invalid_argument:nonfinite normalized value");
    EXPECT_EQ(message([&] {
                  ambrel::fromNormalized(Parameter::release, std::numeric_limits<double>::infinity());
              }),
              "invalid_argument:nonfinite normalized value");
    EXPECT_EQ(message([&] { ambrel::fromNormalized(bad, 0.5); }), "out_of_range:parameter ID");
    EXPECT_EQ(message([&] { ambrel::toNormalized(bad, 0); }), "out_of_range:parameter ID");
    EXPECT_EQ(message([&] { ambrel::toNormalized(static_cast<Parameter>(1000), 0); }),
              "out_of_range:parameter ID");
}

TEST(LegacyParameters, TableRowsAndDefaults) {
    const ambrel::ParameterInfo* info = ambrel::parameterInfo();
    EXPECT_EQ(info[2].minimum, 1);
    EXPECT_EQ(info[2].maximum, 100000);
    EXPECT_EQ(info[2].logarithmic, 1);
    int logarithmicRows = 0;
    for (int i = 0; i < ambrel::parameterCount; ++i) logarithmicRows += info[i].logarithmic;
    EXPECT_EQ(logarithmicRows, 1);
    const ambrel::RawParameters expected = {-200, -200, 100, 0, 0, 1, 0, 0, 1, 0};
    EXPECT_EQ(ambrel::defaultRawParameters(), expected);
    EXPECT_STREQ(ambrel::parameterTitle(Parameter::hardSoft), "HARD / SOFT");
    EXPECT_STREQ(ambrel::parameterTitle(Parameter::dither), "Dither YES / NO");
    EXPECT_EQ(ambrel::parameterStepCount(Parameter::legacySelector), 11);
    EXPECT_EQ(ambrel::parameterStepCount(Parameter::release), 0);
}

TEST(LegacyParameters, RoundTripKeepsTheLegacyTruncation) {
    // Single-precision rounding followed by truncation loses some raw values on the way
    // back; hosts and stored projects rely on exactly this mapping.
    const int expected[12] = {0, 1, 2, 3, 4, 5, 6, 6, 8, 8, 10, 11};
    for (int raw = 0; raw <= 11; ++raw) {
        EXPECT_EQ(ambrel::fromNormalized(Parameter::legacySelector,
                                         ambrel::toNormalized(Parameter::legacySelector, raw)),
                  expected[raw])
            << raw;
    }
}

// Every raw step of every legacy parameter, handed out through exactNormalized, comes back
// as that very step, and is the legacy value itself wherever that already came back.
TEST(LegacyParameters, ExactValuesComeBackAsTheirStepForEveryStep) {
    const ambrel::ParameterInfo* info = ambrel::parameterInfo();
    for (int i = 0; i < ambrel::parameterCount; ++i) {
        const auto p = static_cast<Parameter>(i);
        int moved = 0;
        for (int raw = info[i].minimum; raw <= info[i].maximum; ++raw) {
            const double exact = ambrel::exactNormalized(p, raw);
            ASSERT_EQ(ambrel::fromNormalized(p, exact), raw) << "parameter " << i << " raw " << raw;
            ASSERT_EQ(exact, static_cast<double>(static_cast<float>(exact))) << "a host may keep it as a float";
            const double legacy = ambrel::toNormalized(p, raw);
            if (ambrel::fromNormalized(p, legacy) == raw) {
                ASSERT_EQ(exact, legacy) << "parameter " << i << " raw " << raw;
            } else {
                // The nearest float that makes it: the one before it still falls short.
                ASSERT_NE(ambrel::fromNormalized(p, std::nextafter(static_cast<float>(exact), static_cast<float>(legacy))), raw);
                ++moved;
            }
        }
        if (i == 0) {
            EXPECT_GT(moved, 0) << "the threshold has steps that the legacy values miss";
        }
    }
}

TEST(LegacyParameters, ExactValuesOfTheStepsTheLegacyValuesMiss) {
    const NormalizeCase cases[] = {
        {Parameter::release, 100, 0.09954638034105301},      // the default, which toNormalized gives as 99
        {Parameter::outputCeiling, -100, 0.9666666984558105},  // -1.00 dB
        {Parameter::threshold, -150, 0.9500000476837158},      // -1.50 dB
        {Parameter::legacySelector, 7, 0.6363636851310730},
        {Parameter::legacySelector, 9, 0.8181818723678589},
        {Parameter::threshold, -200, 0.9333333373069763},     // already exact: unchanged
        {Parameter::threshold, 500, 1.0},                     // clamped, as toNormalized clamps
        {Parameter::threshold, -99999, 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ambrel::exactNormalized(c.parameter, c.raw), c.normalized)
            << "parameter " << ambrel::index(c.parameter) << " raw " << c.raw;
    }
    EXPECT_THROW(ambrel::exactNormalized(static_cast<Parameter>(10), 0), std::out_of_range);
}

} // namespace
