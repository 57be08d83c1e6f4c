#include "norvik/editor/number_format.h"
#include "norvik/editor/readout_format.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

namespace paint = norvik::paint;

struct FormatCase {
    double value;
    int decimals;
    const char* text;
};

TEST(ReadoutFormat, PrintsFixedDecimalsAndNeverANegativeZero) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const FormatCase cases[] = {
        {0.0, 2, "0.00"},
        {-0.0, 1, "0.0"},
        {-0.0, 0, "0"},
        {-3.0, 0, "-3"},
        {-30.0, 0, "-30"},
        {-9.5, 2, "-9.50"},
        {48000.0, 0, "48000"},
        {12.345, 1, "12.3"},
        {-96.0, 1, "-96.0"},
        {-4e-6, 6, "0.000000"},   // below 1e-5 prints as 0
        {4e-6, 6, "0.000000"},
        {2e-5, 6, "0.000020"},
        {-0.004, 2, "0.00"},      // rounds to zero: no minus sign
        {-0.04, 1, "0.0"},
        {-0.4, 0, "0"},
        {-0.06, 1, "-0.1"},       // rounds away from zero: keeps it
        {-0.5001, 0, "-1"},
        {1.5, -3, "2"},           // negative decimals count as 0
        {1.0, 40, "1.000000000"}, // limited to nine decimals
        {std::numeric_limits<double>::quiet_NaN(), 1, "--"},
        {inf, 1, "--"},
        {-inf, 2, "--"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(paint::formatReadout(c.value, c.decimals), c.text) << c.value << " with " << c.decimals;
    }
    // An absurd magnitude is cut at the read-out buffer instead of overflowing it.
    EXPECT_EQ(paint::formatReadout(-std::numeric_limits<double>::max(), 9).size(),
              static_cast<std::size_t>(norvik::numberTextCapacity - 1));
}

TEST(ReadoutFormat, LevelsReadInDecibelsDownToMinus96) {
    EXPECT_DOUBLE_EQ(paint::readoutDb(1.0), 0.0);
    EXPECT_NEAR(paint::readoutDb(0.5), -6.0206, 1e-4);
    EXPECT_NEAR(paint::readoutDb(2.0), 6.0206, 1e-4);
    EXPECT_NEAR(paint::readoutDb(1e-4), -80.0, 1e-9);
    for (double silent : {1e-5, 1e-8, 1e-9, 0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_EQ(paint::readoutDb(silent), -96.0) << silent;
    }
    EXPECT_EQ(paint::formatReadout(paint::readoutDb(0.0), 1), "-96.0");
    EXPECT_EQ(paint::formatReadout(paint::readoutDb(0.9999), 1), "0.0");  // -0.0009 dB
}

} // namespace
