/*
 * Checks the two level meters and the dB scale by painting them on a ShapeCanvas, which records
 * each call as text and as typed shapes. The tests pick shapes out by width or colour and compare
 * their geometry with positions worked out here. Most behaviour is covered by parameter tables,
 * where each row gives a level or hold value and the segment count or bar position it must
 * produce. The same tables cover NaN, negative and off-scale values, and both directions of fill.
 */
#include "norvik/editor/painters.h"
#include "shape_canvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace {

using norvik::testing::ShapeCanvas;
namespace paint = norvik::paint;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Turns decibels into linear amplitude: -20 gives 0.1 and -6 about 0.501.
double fromDb(double db) { return std::pow(10.0, db / 20.0); }

// ---- procedural meter -------------------------------------------------------------

struct MeterCase {
    const char* name;
    // Linear amplitude, or decibels of gain reduction when attenuation is set: 0.5 means about -6
    // dB, while 15.0 with attenuation means 15 dB of reduction.
    double level;
    bool attenuation;
    int lit;  // segments 0 ... lit-1 are lit
};

class MeterSegments : public ::testing::TestWithParam<MeterCase> {};

TEST_P(MeterSegments, LightsTheLowestSegmentsInTheirZoneColours) {
    const auto& c = GetParam();
    // A height of 301 gives a pitch of 6.02, so a painter that rounds positions to whole units
    // would fail.
    const float x = 101.0f, h = 301.0f, pitch = h / 50.0f;
    ShapeCanvas canvas;
    paint::meter(canvas, x, h, c.level, 1.0, c.attenuation);

    // Segments are 21 wide, their glows 25 and the well boxes 31 and 29, so width alone tells them
    // apart. All 50 are drawn, lit or not.
    const auto segments = canvas.boxesOfWidth(21.0f);
    ASSERT_EQ(segments.size(), 50u);
    for (int i = 0; i < 50; ++i) {
        SCOPED_TRACE(i);
        const auto& s = segments[static_cast<std::size_t>(i)];
        // Levels fill upwards from the bottom, so segment 0 starts one pitch above it; attenuation
        // fills downwards from 235.
        const float y = c.attenuation ? 235.0f + static_cast<float>(i) * pitch
                                      : 235.0f + h - static_cast<float>(i + 1) * pitch;
        EXPECT_FLOAT_EQ(s.r.x, x);
        EXPECT_FLOAT_EQ(s.r.y, y);
        // The 2.2 units taken off the pitch are the gap between neighbouring segments.
        EXPECT_FLOAT_EQ(s.r.h, pitch - 2.2f);
        EXPECT_EQ(s.radius, 1.0f);
        EXPECT_EQ(s.outline, 0u);
        if (i < c.lit) {
            // At 0.6 dB a segment, the brighter colour covers segment 22 and up (from -16.8 dB)
            // for levels, but the first 25 (down to 15 dB) for attenuation.
            const bool hot = c.attenuation ? i < 25 : i >= 22;
            const std::uint32_t colour = hot ? 0xffd4efffu : 0xffbce9ffu;
            EXPECT_EQ(s.top, colour);
            EXPECT_EQ(s.bottom, colour);
        } else {
            EXPECT_EQ(s.top, 0xff1c231eu);
            EXPECT_EQ(s.bottom, 0xff101711u);
        }
    }
    // Every lit segment has a glow behind it and a sparkle on top.
    EXPECT_EQ(canvas.boxesOfWidth(25.0f).size(), static_cast<std::size_t>(c.lit));
    EXPECT_EQ(canvas.linesOfColour(0x88fff3cau).size(), static_cast<std::size_t>(c.lit));
}

INSTANTIATE_TEST_SUITE_P(
    Painters, MeterSegments,
    ::testing::Values(MeterCase{"fullScale", 1.0, false, 50}, MeterCase{"aboveFullScale", 4.0, false, 50},
                      MeterCase{"infinite", inf, false, 50}, MeterCase{"minus6dB", 0.5, false, 40},
                      MeterCase{"justAboveFloor", fromDb(-29.5), false, 1}, MeterCase{"minus40dB", 0.01, false, 0},
                      MeterCase{"silence", 0.0, false, 0}, MeterCase{"negative", -0.5, false, 0},
                      MeterCase{"nan", nan, false, 0}, MeterCase{"reduction15dB", 15.0, true, 25},
                      MeterCase{"reductionOnSegmentEdge", 6.0, true, 10}, MeterCase{"reduction30dB", 30.0, true, 50},
                      MeterCase{"reductionBeyondScale", 100.0, true, 50}, MeterCase{"noReduction", 0.0, true, 0},
                      MeterCase{"negativeReduction", -3.0, true, 0}, MeterCase{"nanReduction", nan, true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Painters, MeterWellIsDrawnFirst) {
    ShapeCanvas canvas;
    paint::meter(canvas, 101.0f, 301.0f, 0.0, 0.0, false);
    // The expected shapes go through the same recorder, so both sides share one text format.
    ShapeCanvas expected;
    expected.box({96, 232, 31, 310}, 4, 0xff05090a, 0xff050707, 0xff1c2424);
    expected.box({98, 233, 29, 308}, 3, 0xff04090a, 0xff0a1113, 0xffbdc2af);
    expected.line(100, 235, 100, 536, 0xff303c3b, 1);
    // Stops the test before the iterator arithmetic below could run past the end of a shorter
    // list.
    ASSERT_GE(canvas.calls.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(canvas.calls.begin(), canvas.calls.begin() + 3), expected.calls);
}

struct HoldCase {
    const char* name;
    double hold;
    bool attenuation;
    std::optional<float> y;  // none: no hold bar
};

class MeterHold : public ::testing::TestWithParam<HoldCase> {};

TEST_P(MeterHold, DrawsTheBarAtTheHoldLevel) {
    const auto& c = GetParam();
    const float x = 100.0f;
    ShapeCanvas canvas;
    paint::meter(canvas, x, 300.0f, 0.5, c.hold, c.attenuation);
    // The hold bar is found by its colour, because the well edge and the sparkles are lines as
    // well.
    const auto bars = canvas.linesOfColour(0xffffeab8u);
    if (!c.y) {
        EXPECT_TRUE(bars.empty());
        return;
    }
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0].x1, x - 1.0f);
    EXPECT_EQ(bars[0].x2, x + 22.0f);
    EXPECT_NEAR(bars[0].y1, *c.y, 1e-3);
    EXPECT_EQ(bars[0].y2, bars[0].y1);
    EXPECT_EQ(bars[0].width, 2.0f);
}

// With a height of 300 each decibel is 10 units, so 0.1 (-20 dB) lands at 235 + 200 = 435. A value
// below the scale, such as 1e-6 (-120 dB), is held at the bottom, 535, while 1e-7 and less draw no
// bar.
INSTANTIATE_TEST_SUITE_P(
    Painters, MeterHold,
    ::testing::Values(HoldCase{"fullScale", 1.0, false, 235.0f}, HoldCase{"aboveFullScale", 2.0, false, 235.0f},
                      HoldCase{"infinite", inf, false, 235.0f}, HoldCase{"minus20dB", 0.1, false, 435.0f},
                      HoldCase{"belowScaleSitsAtBottom", 1e-6, false, 535.0f},
                      HoldCase{"atCutOff", 1e-7, false, std::nullopt}, HoldCase{"zero", 0.0, false, std::nullopt},
                      HoldCase{"nan", nan, false, std::nullopt},
                      HoldCase{"ignoredWithAttenuation", 1.0, true, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- dB scale -----------------------------------------------------------------------

TEST(Painters, ScaleTicksAndLabelsWithoutNegativeZero) {
    const float x = 129.0f, h = 301.0f;
    ShapeCanvas canvas;
    paint::scale(canvas, x, h);
    ASSERT_EQ(canvas.lines.size(), 11u);
    ASSERT_EQ(canvas.texts.size(), 11u);
    // The first label must be plain "0": a floating-point 0 * -3 is negative zero, which would
    // print with a sign.
    const char* labels[] = {"0", "-3", "-6", "-9", "-12", "-15", "-18", "-21", "-24", "-27", "-30"};
    for (int k = 0; k <= 10; ++k) {
        SCOPED_TRACE(k);
        const auto& tick = canvas.lines[static_cast<std::size_t>(k)];
        const auto& label = canvas.texts[static_cast<std::size_t>(k)];
        // Eleven marks 3 dB apart divide the height into ten steps, here of 30.1 units.
        const float y = 235.0f + static_cast<float>(k) * h / 10.0f;
        EXPECT_EQ(tick.x1, x);
        EXPECT_EQ(tick.x2, x + 6.0f);
        EXPECT_FLOAT_EQ(tick.y1, y);
        EXPECT_EQ(tick.y2, tick.y1);
        EXPECT_EQ(tick.colour, 0xff100f0cu);
        EXPECT_EQ(tick.width, 1.0f);
        EXPECT_EQ(label.text, labels[k]);
        EXPECT_EQ(label.r.x, x + 9.0f);
        // Starting 9 units above the tick with a height of 18 centres the label on it.
        EXPECT_FLOAT_EQ(label.r.y, y - 9.0f);
        EXPECT_EQ(label.r.w, 28.0f);
        EXPECT_EQ(label.r.h, 18.0f);
        EXPECT_EQ(label.size, 11.0f);
        EXPECT_EQ(label.colour, 0xff100f0cu);
        EXPECT_FALSE(label.bold);
        EXPECT_EQ(label.align, norvik::alignLeft);
    }
    EXPECT_FLOAT_EQ(canvas.lines.back().y1, 235.0f + h);
    // Tick, then its label, all the way down.
    EXPECT_EQ(canvas.calls[0].rfind("line", 0), 0u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(canvas.calls[1].rfind("text \"0\"", 0), 0u);
}

// ---- artwork meter ------------------------------------------------------------------

struct TitaniumCase {
    const char* name;
    double level;
    bool attenuation;
    int lit;
};

class TitaniumSegments : public ::testing::TestWithParam<TitaniumCase> {};

TEST_P(TitaniumSegments, DrawsOnlyTheLitSegments) {
    const auto& c = GetParam();
    const float x = 113.0f, h = 439.0f, pitch = h / 48.0f;
    ShapeCanvas canvas;
    // The hold value of 0 draws no hold line, which is why no lines at all are expected below.
    paint::titaniumMeter(canvas, x, h, c.level, 0.0, c.attenuation);

    // The counting function and the painter must agree, so the same number is checked here and
    // through the boxes drawn.
    EXPECT_EQ(paint::titaniumLitSegments(c.level, c.attenuation), c.lit);
    EXPECT_TRUE(canvas.lines.empty());
    // Each lit segment makes two boxes, first its glow and then the segment over it. Unlit ones
    // draw nothing, unlike in the procedural meter.
    ASSERT_EQ(canvas.boxes.size(), 2u * static_cast<std::size_t>(c.lit));
    for (int i = 0; i < c.lit; ++i) {
        SCOPED_TRACE(i);
        const auto& glow = canvas.boxes[2u * static_cast<std::size_t>(i)];
        const auto& segment = canvas.boxes[2u * static_cast<std::size_t>(i) + 1];
        const float y = c.attenuation ? 253.0f + static_cast<float>(i) * pitch
                                      : 253.0f + h - static_cast<float>(i + 1) * pitch;
        // Levels turn bright from segment 23 up; attenuation uses the bright colour throughout.
        const std::uint32_t colour = c.attenuation || i >= 23 ? 0xfff5faffu : 0xffd4efffu;

        EXPECT_EQ(segment.r.x, x);
        EXPECT_FLOAT_EQ(segment.r.y, y);
        EXPECT_EQ(segment.r.w, 24.0f);
        EXPECT_EQ(segment.r.h, 5.0f);
        EXPECT_EQ(segment.radius, 1.0f);
        EXPECT_EQ(segment.top, colour);
        EXPECT_EQ(segment.bottom, colour);
        EXPECT_EQ(segment.outline, 0u);

        // The glow reaches 2 units past each side, 1 above and 2 below the 24 by 5 segment.
        EXPECT_EQ(glow.r.x, x - 2.0f);
        EXPECT_FLOAT_EQ(glow.r.y, y - 1.0f);
        EXPECT_EQ(glow.r.w, 28.0f);
        EXPECT_EQ(glow.r.h, 8.0f);
        EXPECT_EQ(glow.radius, 2.0f);
        // Only the alpha byte changes: 0xfff5faff becomes 0x25f5faff at the top and 0x0cf5faff at
        // the bottom.
        EXPECT_EQ(glow.top, (colour & 0x00ffffffu) | 0x25000000u);
        EXPECT_EQ(glow.bottom, (colour & 0x00ffffffu) | 0x0c000000u);
        EXPECT_EQ(glow.outline, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Painters, TitaniumSegments,
    ::testing::Values(
        TitaniumCase{"fullScale", 1.0, false, 48}, TitaniumCase{"aboveFullScale", 10.0, false, 48},
        TitaniumCase{"infinite", inf, false, 48}, TitaniumCase{"minus6dB", 0.5, false, 41},
        TitaniumCase{"minus46_5dB", fromDb(-46.5), false, 1}, TitaniumCase{"minus47_5dB", fromDb(-47.5), false, 0},
        TitaniumCase{"silence", 0.0, false, 0}, TitaniumCase{"tiny", 1e-9, false, 0},
        TitaniumCase{"negative", -2.0, false, 0}, TitaniumCase{"nan", nan, false, 0},
        TitaniumCase{"reduction12_7dB", 12.7, true, 12}, TitaniumCase{"reductionBelowOneDb", 0.99, true, 0},
        TitaniumCase{"reduction48dB", 48.0, true, 48}, TitaniumCase{"reductionBeyondScale", 60.0, true, 48},
        TitaniumCase{"infiniteReduction", inf, true, 48}, TitaniumCase{"negativeReduction", -1.0, true, 0},
        TitaniumCase{"nanReduction", nan, true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Painters, TitaniumMeterAtFullScaleLightsTheTop25InTheBrightColour) {
    ShapeCanvas canvas;
    paint::titaniumMeter(canvas, 113.0f, 439.0f, 1.0, 0.0, false);
    int bright = 0;
    // Width 24 leaves out the 28-wide glows. Each match adds one, and segments 23 to 47 make 25.
    for (const auto& b : canvas.boxesOfWidth(24.0f)) bright += b.top == 0xfff5faffu;
    EXPECT_EQ(bright, 25);
}

struct TitaniumHoldCase {
    const char* name;
    double hold;
    bool attenuation;
    std::optional<float> y;
};

class TitaniumHold : public ::testing::TestWithParam<TitaniumHoldCase> {};

TEST_P(TitaniumHold, DrawsTheHoldLineDownTo48dB) {
    const auto& c = GetParam();
    const float x = 1534.0f;
    ShapeCanvas canvas;
    // The level of 0 lights no segment, so the hold line stands alone.
    paint::titaniumMeter(canvas, x, 480.0f, 0.0, c.hold, c.attenuation);
    if (!c.y) {
        EXPECT_TRUE(canvas.lines.empty());
        return;
    }
    ASSERT_EQ(canvas.lines.size(), 1u);
    const auto& l = canvas.lines[0];
    EXPECT_EQ(l.x1, x - 1.0f);
    EXPECT_EQ(l.x2, x + 25.0f);
    EXPECT_NEAR(l.y1, *c.y, 1e-3);
    EXPECT_EQ(l.y2, l.y1);
    EXPECT_EQ(l.colour, 0xfff5faffu);
    EXPECT_EQ(l.width, 1.0f);
}

// A height of 480 makes 10 units per decibel, so -24 dB sits 240 below the top. The floor itself
// still draws, at the very bottom; 0.0039810717 is a hair under 10^(-48/20) and draws nothing.
INSTANTIATE_TEST_SUITE_P(
    Painters, TitaniumHold,
    ::testing::Values(TitaniumHoldCase{"fullScale", 1.0, false, 253.0f},
                      TitaniumHoldCase{"aboveFullScale", 100.0, false, 253.0f},
                      TitaniumHoldCase{"minus24dB", fromDb(-24.0), false, 253.0f + 240.0f},
                      TitaniumHoldCase{"atFloor", paint::titaniumHoldFloor, false, 253.0f + 480.0f},
                      TitaniumHoldCase{"justBelowFloor", 0.0039810717, false, std::nullopt},
                      TitaniumHoldCase{"nan", nan, false, std::nullopt},
                      TitaniumHoldCase{"ignoredWithAttenuation", 1.0, true, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
