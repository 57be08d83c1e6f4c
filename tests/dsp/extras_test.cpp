#include "norvik/dsp/extras.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();

TEST(Extras, NormalisedDefaults) {
    const double expected[22] = {
        0.5488690815000705, 0.5, 0.3930880481540662, 1, 0.4181825524111843, 0.5, 0.3930880481540662, 1,
        0.5804820237218405, 0.5, 0.3930880481540662, 1, 0.6989700043360187, 0.5, 0.3930880481540662, 1,
        1, 0, 0, 0, 0.25, 0};
    const auto defaults = norvik::defaultExtras();
    for (int i = 0; i < 22; ++i) {
        EXPECT_NEAR(defaults[static_cast<std::size_t>(i)], expected[i], 1e-15) << "index " << i;
    }
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(defaults[static_cast<std::size_t>(22 + i)], defaults[static_cast<std::size_t>(i)]);
        EXPECT_EQ(defaults[static_cast<std::size_t>(38 + i)], defaults[static_cast<std::size_t>(i)]);
    }
    EXPECT_EQ(defaults[54], 0.0);
}

TEST(Extras, TitlesAndBanks) {
    const auto& s = norvik::specs();
    EXPECT_STREQ(s[0].name, "LOW Frequency");
    EXPECT_STREQ(s[16].name, "EQ Enable");
    EXPECT_STREQ(s[21].name, "Dynamics oversampling");
    EXPECT_STREQ(s[22].name, "MID LOW Frequency");
    EXPECT_STREQ(s[33].name, "MID HIGH MID Enable");
    EXPECT_STREQ(s[38].name, "SIDE LOW Frequency");
    EXPECT_STREQ(s[53].name, "SIDE HIGH Enable");
    EXPECT_STREQ(s[54].name, "EQ channel");
    std::set<std::string> unique;
    for (const auto& spec : s) unique.insert(spec.name);
    EXPECT_EQ(unique.size(), 55u);
    for (int b = 0; b < 16; ++b) {
        for (int base : {22, 38}) {
            const auto& a = s[static_cast<std::size_t>(b)];
            const auto& o = s[static_cast<std::size_t>(base + b)];
            EXPECT_EQ(a.minimum, o.minimum);
            EXPECT_EQ(a.maximum, o.maximum);
            EXPECT_EQ(a.defaultValue, o.defaultValue);
            EXPECT_EQ(a.logarithmic, o.logarithmic);
            EXPECT_EQ(a.steps, o.steps);
        }
    }
    EXPECT_EQ(s[20].steps, 4);
    EXPECT_EQ(s[18].steps, 2);
    EXPECT_TRUE(s[2].logarithmic);
    EXPECT_FALSE(s[1].logarithmic);
}

TEST(Extras, IdentifierLookup) {
    struct Case {
        unsigned id;
        int index;
    };
    const Case cases[] = {{300, 0}, {316, 16}, {317, -1}, {319, -1}, {320, 17}, {321, 18}, {322, -1},
                          {330, 19}, {332, 21}, {333, -1}, {339, -1}, {340, 22}, {355, 37}, {356, 38},
                          {371, 53}, {372, 54}, {373, -1}, {299, -1}, {0, -1}, {100, -1}, {0xFFFFFFFFu, -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(norvik::extraIndex(c.id), c.index) << c.id;
    }
    for (int i = 0; i < norvik::extraCount; ++i) {
        EXPECT_EQ(norvik::extraIndex(norvik::extraIds[static_cast<std::size_t>(i)]), i);
    }
}

TEST(Extras, PlainValues) {
    struct Case {
        unsigned index;
        double normalized;
        double plain;
    };
    const Case cases[] = {
        {21, 0.6, 1.0},          // 1.2 rounded
        {21, 0.75, 2.0},         // 1.5 rounds half away from zero
        {0, nan, 20.0},          // non-finite counts as 0
        {0, -1.0, 20.0},
        {0, 2.0, 250.0},
        {1, 0.25, -9.0},
        {20, 0.25, 1.0},
        {54, 1.0, 2.0},
        {3, 0.49, 0.0},
        {3, 0.5, 1.0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(norvik::plain(c.index, c.normalized), c.plain) << c.index << " " << c.normalized;
    }
    EXPECT_NEAR(norvik::plain(2, 0.5), std::sqrt(0.2 * 12.0), 1e-12);
    EXPECT_NEAR(norvik::plain(0, 0.5488690815000705), 80.0, 1e-9);
}

TEST(Extras, NormalisedValues) {
    struct Case {
        unsigned index;
        double plain;
        double normalized;
    };
    const Case cases[] = {
        {0, nan, 0.5488690815000705},  // non-finite counts as the default
        {0, 10.0, 0.0},
        {0, 1e9, 1.0},
        {1, -std::numeric_limits<double>::infinity(), 0.5},
        {21, 1.0, 0.5},             // no rounding to steps
        {21, 1.3, 0.65},
        {20, 1.0, 0.25},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(norvik::normalized(c.index, c.plain), c.normalized, 1e-15) << c.index << " " << c.plain;
    }
}

TEST(Extras, RoundTripOfContinuousValues) {
    for (unsigned i = 0; i < static_cast<unsigned>(norvik::extraCount); ++i) {
        const auto& s = norvik::specs()[i];
        if (s.steps != 0) continue;
        for (double n : {0.0, 0.1, 0.37, 0.5, 0.99, 1.0}) {
            EXPECT_NEAR(norvik::normalized(i, norvik::plain(i, n)), n, 1e-12) << i;
        }
    }
}

} // namespace
