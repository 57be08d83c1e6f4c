/*
 * Checks the text that formatNumber and appendNumber produce: fixed decimals, no "-0", zero for
 * non-finite values, and a cut when the text outgrows its buffer.
 */
#include "norvik/editor/number_format.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

using norvik::formatNumber;

TEST(NumberFormat, PrintsFixedDecimalsWithoutNegativeZero) {
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // The sign goes only when every printed digit is zero: -0.04 with one decimal gives "0.0",
    // while -0.06 rounds to "-0.1" and keeps it.
    const Case cases[] = {
        {80.0, 1, "80.0"},
        {2500.0000000001, 1, "2500.0"},
        {0.2, 2, "0.20"},
        {1.0, 2, "1.00"},
        {-6.0, 0, "-6"},
        {-18.0, 0, "-18"},
        {-0.06, 1, "-0.1"},
        {-2.25, 2, "-2.25"},
        {20000.0, 1, "20000.0"},
        // Magnitudes below 1e-5 are zero, so their sign disappears.
        {0.0, 0, "0"},
        {-0.0, 2, "0.00"},
        {-0.000001, 1, "0.0"},
        {0.000009, 3, "0.000"},
        // Small negatives that only round to zero lose their sign as well.
        {-0.00001, 1, "0.0"},
        {-0.04, 1, "0.0"},
        {-0.004, 2, "0.00"},
        {-0.4, 0, "0"},
        // A negative precision counts as none; non-finite values print as zero.
        {3.14159, -1, "3"},
        {std::numeric_limits<double>::quiet_NaN(), 1, "0.0"},
        {-std::numeric_limits<double>::quiet_NaN(), 0, "0"},
        {inf, 0, "0"},
        {-inf, 2, "0.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " with " << c.decimals << " decimals");
        EXPECT_EQ(formatNumber(c.value, c.decimals), c.text);
    }
}

TEST(NumberFormat, AppendsToExistingText) {
    std::string text = "Q ";
    // Existing text must stay in place, with the number added after it.
    norvik::appendNumber(text, 12.0, 2);
    EXPECT_EQ(text, "Q 12.00");
}

TEST(NumberFormat, CutsResultsLongerThanTheBuffer) {
    // In full this needs 302 characters, a minus sign and 301 digits.
    const std::string text = formatNumber(-1e300, 0);
    // One place of the capacity is not available for visible characters.
    EXPECT_EQ(text.size(), static_cast<std::size_t>(norvik::numberTextCapacity - 1));
    // The cut takes the end of the text, so the sign and leading digit survive.
    EXPECT_EQ(text.substr(0, 2), "-1");
}

} // namespace
