#include "norvik/editor/painters.h"
#include "shape_canvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using norvik::testing::ShapeCanvas;
namespace paint = norvik::paint;

struct KnobCase {
    const char* name;
    double value;
    float pointerDegrees;
    float sweep;  // of the value arcs
};

class RotaryKnob : public ::testing::TestWithParam<KnobCase> {};

TEST_P(RotaryKnob, PointerAndValueArcFollowTheValue) {
    const auto& c = GetParam();
    const float cx = 373.0f, cy = 261.0f;
    ShapeCanvas canvas;
    paint::rotaryKnob(canvas, cx, cy, c.value);

    const auto& pointer = canvas.lines.back();
    const double a = c.pointerDegrees * 3.14159265358979323846 / 180.0;
    EXPECT_NEAR(pointer.x1, cx + 15.0 * std::cos(a), 1e-4);
    EXPECT_NEAR(pointer.y1, cy + 15.0 * std::sin(a), 1e-4);
    EXPECT_NEAR(pointer.x2, cx + 30.0 * std::cos(a), 1e-4);
    EXPECT_NEAR(pointer.y2, cy + 30.0 * std::sin(a), 1e-4);
    EXPECT_EQ(pointer.colour, 0xfff5e9b9u);
    EXPECT_EQ(pointer.width, 2.0f);

    // Track, two value arcs, the inner value arc, the highlight.
    ASSERT_EQ(canvas.arcs.size(), 5u);
    EXPECT_EQ(canvas.arcs[0].start, 135.0f);
    EXPECT_EQ(canvas.arcs[0].sweep, 270.0f);
    for (std::size_t i : {1u, 2u}) {
        EXPECT_EQ(canvas.arcs[i].start, 135.0f);
        EXPECT_FLOAT_EQ(canvas.arcs[i].sweep, c.sweep);
        EXPECT_EQ(canvas.arcs[i].r.x, cx - 37.0f);
        EXPECT_EQ(canvas.arcs[i].r.w, 74.0f);
    }
    EXPECT_EQ(canvas.arcs[3].start, 138.0f);
    EXPECT_FLOAT_EQ(canvas.arcs[3].sweep, c.sweep * 264.0f / 270.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Painters, RotaryKnob,
    ::testing::Values(KnobCase{"minimum", 0.0, 135.0f, 0.0f}, KnobCase{"centre", 0.5, 270.0f, 135.0f},
                      KnobCase{"maximum", 1.0, 405.0f, 270.0f}, KnobCase{"belowRange", -1.0, 135.0f, 0.0f},
                      KnobCase{"aboveRange", 3.0, 405.0f, 270.0f},
                      KnobCase{"nan", std::numeric_limits<double>::quiet_NaN(), 135.0f, 0.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Painters, KnobTicksRingTheBezelEveryTenDegrees) {
    const float cx = 373.0f, cy = 352.0f;
    ShapeCanvas canvas;
    paint::rotaryKnob(canvas, cx, cy, 0.3);
    const auto ticks = canvas.linesOfColour(0xff100e08u);
    ASSERT_EQ(ticks.size(), 36u);
    EXPECT_NEAR(ticks[0].x1, cx + 35.0f, 1e-4);
    EXPECT_NEAR(ticks[0].x2, cx + 39.0f, 1e-4);
    EXPECT_NEAR(ticks[0].y1, cy, 1e-4);
    EXPECT_NEAR(ticks[9].x1, cx, 1e-4);  // 90 degrees: straight down
    EXPECT_NEAR(ticks[9].y1, cy + 35.0f, 1e-4);
    EXPECT_NEAR(ticks[9].y2, cy + 39.0f, 1e-4);

    // Knurl: 28 lines from radius 8 to 25, the first half lighter.
    EXPECT_EQ(canvas.linesOfColour(0x086e7268u).size(), 14u);
    EXPECT_EQ(canvas.linesOfColour(0x09000000u).size(), 14u);
    // Nine shadow ellipses, bezel, ring and three body ellipses.
    EXPECT_EQ(canvas.ellipses.size(), 14u);
    EXPECT_EQ(canvas.ellipses[9].r.x, cx - 42.0f);
    EXPECT_EQ(canvas.ellipses[9].r.w, 84.0f);
}

TEST(Painters, SpokeRunsAlongItsRay) {
    ShapeCanvas canvas;
    paint::spoke(canvas, 1474, 72, 270.0, 9, 15, 0xffe8e7de, 5);
    ASSERT_EQ(canvas.lines.size(), 1u);
    const auto& l = canvas.lines[0];
    EXPECT_NEAR(l.x1, 1474.0f, 1e-4);
    EXPECT_NEAR(l.y1, 63.0f, 1e-4);  // 270 degrees points up
    EXPECT_NEAR(l.x2, 1474.0f, 1e-4);
    EXPECT_NEAR(l.y2, 57.0f, 1e-4);
    EXPECT_EQ(l.colour, 0xffe8e7deu);
    EXPECT_EQ(l.width, 5.0f);
}

} // namespace
