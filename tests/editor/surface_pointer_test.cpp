#include "editor/edit_recorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace norvik::testing;
using norvik::Surface;
using Edits = std::vector<Edit>;
namespace extra = norvik::extra;

constexpr int width = 1600;  // a panel-sized window: window pixels are logical units
constexpr int height = 800;

class SurfacePointer : public ::testing::Test {
protected:
    SurfacePointer() { recorder.attach(s); }

    bool press(int index) {
        const auto p = pointIn(s, index);
        return s.mouseDown(p.x, p.y, width, height);
    }
    void click(int index) {
        press(index);
        s.mouseUp();
    }
    void dragUp(int index, float distance, bool fine = false) {
        const auto p = pointIn(s, index);
        s.mouseDown(p.x, p.y, width, height);
        s.mouseMove(p.x, p.y - distance, width, height, fine);
        s.mouseUp();
    }
    double extraValue(std::uint32_t id) const {
        return s.extraValues[static_cast<std::size_t>(norvik::extraIndex(id))];
    }

    Surface s;
    EditRecorder recorder;
};

TEST_F(SurfacePointer, ThresholdDragMovesBothThresholdsInOneGesture) {
    s.legacyValues[0] = 0.5;
    s.legacyValues[1] = 0.2;
    const auto p = pointIn(s, 13);
    ASSERT_TRUE(s.mouseDown(p.x, p.y, width, height));
    s.mouseMove(p.x, p.y - 30, width, height, false);
    s.mouseMove(p.x, p.y - 60, width, height, false);
    EXPECT_EQ(s.dragIndex, 13);
    s.mouseUp();
    EXPECT_EQ(recorder.take(), (Edits{begin(0), begin(1), value(0, 0.6), value(1, 0.6), value(0, 0.7),
                                      value(1, 0.7), end(0), end(1)}));
    EXPECT_DOUBLE_EQ(s.legacyValues[0], 0.7);
    EXPECT_DOUBLE_EQ(s.legacyValues[1], 0.7);
    EXPECT_EQ(s.dragIndex, -1);
    EXPECT_EQ(s.activeCount, 0u);
    EXPECT_EQ(s.focus, 13);
}

TEST_F(SurfacePointer, InputTrimsMoveTogetherWhileGanged) {
    struct Case {
        double gang;
        int control;
        Edits expected;
        double left, right;
    };
    const Case cases[] = {
        {1.0, 3, {begin(3), begin(4), value(3, 0.5), value(4, 0.5), end(3), end(4)}, 0.5, 0.5},
        {0.5, 4, {begin(4), begin(3), value(4, 1.0), value(3, 1.0), end(4), end(3)}, 1.0, 1.0},
        {0.0, 3, {begin(3), value(3, 0.5), end(3)}, 0.5, 0.9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "gang " << c.gang << " control " << c.control);
        s.legacyValues[5] = c.gang;
        s.legacyValues[3] = 0.4;
        s.legacyValues[4] = 0.9;
        dragUp(c.control, 30);
        EXPECT_EQ(recorder.take(), c.expected);
        EXPECT_DOUBLE_EQ(s.legacyValues[3], c.left);
        EXPECT_DOUBLE_EQ(s.legacyValues[4], c.right);
    }
}

TEST_F(SurfacePointer, DragTravelCoversTheRangeInThreeHundredUnits) {
    struct Case {
        float up;
        bool fine;
        double expected;
    };
    const Case cases[] = {
        {30, false, 0.6}, {600, false, 1.0}, {600, true, 0.7}, {-600, false, 0.0}, {-30, true, 0.49},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.up << (c.fine ? " fine" : ""));
        s.legacyValues[2] = 0.5;
        dragUp(15, c.up, c.fine);
        EXPECT_DOUBLE_EQ(s.legacyValues[2], c.expected);
    }
}

TEST_F(SurfacePointer, DragDistanceIsMeasuredAfterScaling) {
    s.legacyValues[2] = 0.5;
    const auto p = pointIn(s, 15);
    // Twice the panel size: 60 window pixels are 30 logical units.
    s.mouseDown(2 * p.x, 2 * p.y, 2 * width, 2 * height);
    s.mouseMove(2 * p.x, 2 * p.y - 60, 2 * width, 2 * height, false);
    s.mouseUp();
    EXPECT_DOUBLE_EQ(s.legacyValues[2], 0.6);
    // Letterboxed with 200-pixel bars at the sides.
    s.mouseDown(p.x + 200, p.y, 2000, 800);
    s.mouseMove(p.x + 200, p.y - 30, 2000, 800, false);
    s.mouseUp();
    EXPECT_DOUBLE_EQ(s.legacyValues[2], 0.7);
}

TEST_F(SurfacePointer, APressEndsTheOpenGestureFirst) {
    const auto p = pointIn(s, 15);
    s.mouseDown(p.x, p.y, width, height);
    s.mouseMove(p.x, p.y - 3, width, height, false);
    recorder.take();
    press(5);
    const Edits edits = recorder.take();
    ASSERT_FALSE(edits.empty());
    EXPECT_EQ(edits.front(), end(2));
    EXPECT_EQ(edits[1], begin(316));
    // The released drag no longer follows the pointer.
    s.mouseMove(p.x, p.y - 100, width, height, false);
    EXPECT_TRUE(recorder.take().empty());
}

TEST_F(SurfacePointer, DoubleClickResetsLinkedParametersToTheirDefaults) {
    s.legacyValues[0] = 0.2;
    s.legacyValues[1] = 0.3;
    const auto p = pointIn(s, 14);
    s.mouseDown(p.x, p.y, width, height);
    s.mouseUp();
    recorder.take();
    s.doubleClick(p.x, p.y, width, height);
    const double d = 0.9333333373069763;
    EXPECT_EQ(recorder.take(), (Edits{begin(0), begin(1), value(0, d), value(1, d), end(0), end(1)}));
    EXPECT_EQ(s.activeCount, 0u);
    EXPECT_EQ(s.dragIndex, -1);
    s.mouseUp();  // the release after the double click
    EXPECT_TRUE(recorder.take().empty());
}

TEST_F(SurfacePointer, DoubleClickOnAToggleAddsNothing) {
    const auto p = pointIn(s, 5);
    s.doubleClick(p.x, p.y, width, height);
    EXPECT_TRUE(recorder.take().empty());
    EXPECT_EQ(extraValue(316), 1.0);
}

TEST_F(SurfacePointer, WheelStepsOnlyDragControls) {
    const auto toggle = pointIn(s, 5);
    EXPECT_FALSE(s.wheel(toggle.x, toggle.y, width, height, 1));
    EXPECT_FALSE(s.wheel(5, 5, width, height, 1));  // empty panel
    EXPECT_TRUE(recorder.take().empty());
    EXPECT_EQ(s.focus, -1);
    EXPECT_EQ(extraValue(316), 1.0);

    // The gain knob edits the selected bank: Mid LOW MID gain.
    s.extraValues[extra::eqChannel] = 0.5;
    const auto knob = pointIn(s, 8);
    EXPECT_TRUE(s.wheel(knob.x, knob.y, width, height, 1));
    EXPECT_EQ(recorder.take(), (Edits{begin(345), value(345, 0.505), end(345)}));
    EXPECT_EQ(s.focus, 8);
    EXPECT_TRUE(s.wheel(knob.x, knob.y, width, height, -3));
    EXPECT_DOUBLE_EQ(extraValue(345), 0.49);
    EXPECT_EQ(extraValue(305), 0.5);
}

TEST_F(SurfacePointer, WheelIgnoresNonFiniteRotation) {
    const auto knob = pointIn(s, 8);
    EXPECT_FALSE(s.wheel(knob.x, knob.y, width, height, std::numeric_limits<float>::quiet_NaN()));
    EXPECT_FALSE(s.wheel(knob.x, knob.y, width, height, std::numeric_limits<float>::infinity()));
    EXPECT_TRUE(recorder.take().empty());
    EXPECT_EQ(s.focus, -1);
}

TEST_F(SurfacePointer, ClicksOutsideEveryControlAreIgnored) {
    s.focus = 5;
    EXPECT_FALSE(s.mouseDown(5, 5, width, height));
    EXPECT_FALSE(s.mouseDown(std::numeric_limits<float>::quiet_NaN(), 100, width, height));
    EXPECT_EQ(s.focus, 5);
    EXPECT_TRUE(recorder.take().empty());
}

TEST_F(SurfacePointer, HoverFollowsThePointerButSkipsDisabledControls) {
    const auto toggle = pointIn(s, 5);
    s.mouseMove(toggle.x, toggle.y, width, height, false);
    EXPECT_EQ(s.hover, 5);
    const auto target = pointIn(s, 18);  // TPDF target while legacy filtered dither is chosen
    s.mouseMove(target.x, target.y, width, height, false);
    EXPECT_EQ(s.hover, -1);
    s.extraValues[extra::ditherAlgorithm] = 1.0;
    s.mouseMove(target.x, target.y, width, height, false);
    EXPECT_EQ(s.hover, 18);
    EXPECT_TRUE(recorder.take().empty());
}

TEST_F(SurfacePointer, ValuesChangeWithoutAnyCallbackInstalled) {
    Surface bare;
    bare.legacyValues[0] = 0.5;
    const auto p = pointIn(bare, 13);
    bare.mouseDown(p.x, p.y, width, height);
    bare.mouseMove(p.x, p.y - 30, width, height, false);
    bare.mouseUp();
    EXPECT_DOUBLE_EQ(bare.legacyValues[0], 0.6);
    EXPECT_DOUBLE_EQ(bare.legacyValues[1], 0.6);
}

} // namespace
