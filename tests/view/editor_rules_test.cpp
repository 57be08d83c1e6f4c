#include "view/editor_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace ambvst::testing {
namespace {

TEST(DoubleClickRule, SecondPressCountsWithinTheIntervalAndTheBox) {
    struct Case {
        std::uint32_t delay;
        int dx;
        int dy;
        bool doubled;
    };
    const Case cases[] = {
        {0, 0, 0, true},      {500, 0, 0, true},   {501, 0, 0, false},  // time
        {100, 2, -2, true},   {100, -2, 2, true},                      // the 4 x 4 box
        {100, 3, 0, false},   {100, 0, -3, false},
    };
    for (const Case& c : cases) {
        DoubleClickRule rule;
        EXPECT_FALSE(rule.press(1000, 50, 60));
        EXPECT_EQ(rule.press(1000 + c.delay, 50 + c.dx, 60 + c.dy), c.doubled)
            << "after " << c.delay << " ms, moved " << c.dx << "," << c.dy;
    }
}

TEST(DoubleClickRule, ADoubleClickEndsThePair) {
    DoubleClickRule rule;
    EXPECT_FALSE(rule.press(0, 10, 10));
    EXPECT_TRUE(rule.press(100, 10, 10));
    EXPECT_FALSE(rule.press(200, 10, 10)) << "a third press starts a new pair";
    EXPECT_TRUE(rule.press(300, 10, 10));

    // A press that misses starts a pair of its own.
    EXPECT_FALSE(rule.press(1000, 10, 10));
    EXPECT_FALSE(rule.press(1100, 40, 10));
    EXPECT_TRUE(rule.press(1200, 41, 11));

    rule.press(2000, 10, 10);
    rule.reset();
    EXPECT_FALSE(rule.press(2100, 10, 10)) << "nothing pending after a reset";
}

TEST(DoubleClickRule, SurvivesTheClockWrappingAround) {
    DoubleClickRule rule;
    EXPECT_FALSE(rule.press(0xFFFFFF00u, 5, 5));
    EXPECT_TRUE(rule.press(0x40u, 5, 5));  // 320 ms later, across the wrap
    EXPECT_FALSE(rule.press(0x100u, 5, 5));
    EXPECT_FALSE(rule.press(0x100u - 600u, 5, 5)) << "a clock that went back far is no double click";
}

TEST(HostKeys, TranslateToTheModelsKeyCodes) {
    struct Case {
        char16_t character;
        std::int16_t hostKey;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {0, 2, 9},    {0, 4, 13},   {0, 6, 27},   {0, 7, 32},  {0, 9, 35},  {0, 10, 36},
        {0, 11, 37},  {0, 12, 38},  {0, 13, 39},  {0, 14, 40}, {0, 19, 13},
        {u' ', 0, 32},  // a space known only by its character
        {u'a', 0, 0},   // letters are the host's
        {0, 40, 0},     // F1, whose VST code is the Windows code of the down arrow
        {0, 1, 0},      // backspace
    };
    for (const Case& c : cases) {
        EXPECT_EQ(windowsKeyCode(c.character, c.hostKey), c.expected) << c.hostKey << " '" << char(c.character) << "'";
    }
}

TEST(HostKeys, WindowsVirtualKeysKeepOnlyTheModelsCodes) {
    for (std::uint32_t key = 0; key < 256; ++key) {
        const bool known = key == 9 || key == 13 || key == 27 || key == 32 || (key >= 35 && key <= 40);
        EXPECT_EQ(modelKeyCode(key), known ? key : 0u) << key;
    }
    EXPECT_EQ(modelKeyCode(0x10000 + 32), 0u);
}

// Requests come from the scale alone; a panel that would not fit the bound is shrunk
// as a whole to the largest size that does, keeping its 2:1 ratio.
TEST(RequestedSize, IsThePanelAtTheScaleWithinTheBound) {
    struct Case {
        float scale;
        int boundWidth;
        int boundHeight;
        RequestedSize expected;
    };
    const Case cases[] = {
        {1.0f, 8192, 8192, {1600, 800, 1.0f}},
        {0.75f, 8192, 8192, {1200, 600, 0.75f}},
        {1.25f, 1920, 1080, {1920, 960, 1.2f}},     // the width limits
        {1.5f, 2560, 1100, {2200, 1100, 1.375f}},   // the height limits
        {1.5f, 2400, 1200, {2400, 1200, 1.5f}},     // exactly fits
        {1.1041666f, 8192, 8192, {1767, 883, 1.1041666f}},  // Xft.dpi 106
        {8.0f, 8192, 8192, {8192, 4096, 5.12f}},    // the largest side
        {2.0f, 1919, 1079, {1919, 960, 1919.0f / 1600.0f}},  // odd width: the height rounds within
        {1.0f, 0, 0, {1, 1, 1.0f / 800.0f}},        // a bound of nothing still asks for a pixel
    };
    for (const Case& c : cases) {
        const RequestedSize r = requestedSize(c.scale, c.boundWidth, c.boundHeight);
        EXPECT_EQ(r.width, c.expected.width) << c.scale << " in " << c.boundWidth << "x" << c.boundHeight;
        EXPECT_EQ(r.height, c.expected.height) << c.scale << " in " << c.boundWidth << "x" << c.boundHeight;
        EXPECT_FLOAT_EQ(r.scale, c.expected.scale) << c.scale << " in " << c.boundWidth << "x" << c.boundHeight;
        EXPECT_LE(r.width, std::max(c.boundWidth, 1));
        EXPECT_LE(r.height, std::max(c.boundHeight, 1));
    }
}

// Above a scale of about 6.8 (a host factor of 4 with "UI Scale" at 200%) the smallest
// panel would be wider than the view may be; the limits stop at the largest side.
TEST(SizeLimits, NeverExceedTheLargestSide) {
    EXPECT_EQ(constrainedSide(100, 1200, 2400, 8.0f, 8.0f, 8192), 8192);
    EXPECT_EQ(constrainedSide(100, 600, 1600, 8.0f, 8.0f, 8192), 4800);
    EXPECT_EQ(constrainedSide(9000, 600, 1600, 8.0f, 8.0f, 8192), 8192);
    EXPECT_EQ(constrainedSide(1000, 1200, 2400, 0.375f, 0.375f, 8192), 900);
    EXPECT_EQ(constrainedSide(100, 1200, 2400, 0.375f, 0.375f, 8192), 450);
}

// Where the work area shrank a request, the lower limit follows the scale the panel is
// shown at and the upper one the scale asked for.
TEST(SizeLimits, LowerAndUpperFollowTheirOwnScales) {
    EXPECT_EQ(constrainedSide(100, 1200, 2400, 1.2f, 2.0f, 8192), 1440);
    EXPECT_EQ(constrainedSide(1920, 1200, 2400, 1.2f, 2.0f, 8192), 1920);
    EXPECT_EQ(constrainedSide(9000, 1200, 2400, 1.2f, 2.0f, 8192), 4800);
}

} // namespace
} // namespace ambvst::testing
