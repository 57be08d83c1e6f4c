#include "editor/edit_recorder.h"
#include "norvik/editor/control_table.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace norvik::testing;
using norvik::Surface;
using Edits = std::vector<Edit>;
namespace extra = norvik::extra;

class SurfaceClick : public ::testing::Test {
protected:
    SurfaceClick() { recorder.attach(s); }

    bool click(int index) {
        const auto p = pointIn(s, index);
        const bool taken = s.mouseDown(p.x, p.y, 1600, 800);
        s.mouseUp();
        return taken;
    }
    double extraValue(std::uint32_t id) const {
        return s.extraValues[static_cast<std::size_t>(norvik::extraIndex(id))];
    }

    Surface s;
    EditRecorder recorder;
};

TEST_F(SurfaceClick, ChoosingATpdfTargetSwitchesTheDitherOn) {
    s.extraValues[extra::ditherAlgorithm] = 1.0;
    ASSERT_EQ(s.legacyValues[8], 1.0);  // legacy raw 1: dither off
    ASSERT_TRUE(click(18));
    EXPECT_EQ(recorder.take(),
              (Edits{begin(321), begin(8), value(8, 0), value(321, 0.5), end(321), end(8)}));
    EXPECT_EQ(s.legacyValues[8], 0.0);
    EXPECT_EQ(extraValue(321), 0.5);

    // With the dither already on only the target changes.
    ASSERT_TRUE(click(19));
    EXPECT_EQ(recorder.take(), (Edits{begin(321), value(321, 1.0), end(321)}));
}

TEST_F(SurfaceClick, ChoiceButtonsSetTheirOption) {
    struct Case {
        int control;
        std::uint32_t id;
        double expected;
    };
    const Case cases[] = {
        {2, 7, 1.0},     // SOFT
        {1, 7, 0.0},     // HARD
        {17, 321, 0.0},  // 16-bit target
        {45, 8, 1.0},    // floating output: legacy dither off
    };
    s.extraValues[extra::ditherAlgorithm] = 1.0;
    s.legacyValues[8] = 0.0;
    s.extraValues[extra::tpdfTargetBits] = 1.0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        ASSERT_TRUE(click(c.control));
        EXPECT_EQ(recorder.take(), (Edits{begin(c.id), value(c.id, c.expected), end(c.id)}));
    }
}

TEST_F(SurfaceClick, EqDetailTogglesEditTheSelectedBank) {
    s.extraValues[extra::eqChannel] = 1.0;  // Side
    ASSERT_TRUE(click(10));
    ASSERT_EQ(s.page, 1);
    ASSERT_TRUE(click(34));  // LOW enable
    EXPECT_EQ(recorder.take(), (Edits{begin(359), value(359, 0.0), end(359)}));
    EXPECT_EQ(extraValue(359), 0.0);
    EXPECT_EQ(extraValue(303), 1.0);
}

TEST_F(SurfaceClick, EqDetailDragsEditTheSelectedBank) {
    s.extraValues[extra::eqChannel] = 0.5;  // Mid
    s.page = 1;
    const auto p = pointIn(s, 35);  // LOW MID frequency
    s.mouseDown(p.x, p.y, 1600, 800);
    s.mouseMove(p.x, p.y - 30, 1600, 800, false);
    s.mouseUp();
    const double expected = norvik::defaultExtras()[4] + 0.1;
    EXPECT_EQ(recorder.take(), (Edits{begin(344), value(344, expected), end(344)}));
}

TEST_F(SurfaceClick, BankCycleRunsStereoMidSide) {
    for (double expected : {0.5, 1.0, 0.0}) {
        ASSERT_TRUE(click(11));
        EXPECT_EQ(recorder.take(), (Edits{begin(372), value(372, expected), end(372)}));
    }
    s.hostStereo = false;
    EXPECT_FALSE(click(11));
    EXPECT_TRUE(recorder.take().empty());
}

TEST_F(SurfaceClick, FactorCycleStaysWithinWhatTheRateAllows) {
    struct Case {
        double rate;
        double start;
        std::vector<double> expected;  // after each click
    };
    const Case cases[] = {
        {44100, 0.0, {0.5, 1.0, 0.0, 0.5}},   // 1x, 2x, 4x
        {96000, 0.0, {0.5, 1.0, 0.0}},
        {176400, 0.0, {0.5, 0.0, 0.5}},       // 1x and 2x only
        {192000, 1.0, {0.5, 0.0}},            // a stored 4x steps on to 2x
        {384000, 0.0, {0.0, 0.0}},            // 1x only
        {384000, 1.0, {0.0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        s.hostSampleRate = c.rate;
        s.extraValues[extra::dynamicsOversampling] = c.start;
        for (double v : c.expected) {
            ASSERT_TRUE(click(21));
            EXPECT_EQ(recorder.take(), (Edits{begin(332), value(332, v), end(332)}));
        }
    }
}

TEST_F(SurfaceClick, ScaleCycleRunsThroughFiveSteps) {
    s.page = 2;
    for (double expected : {0.5, 0.75, 1.0, 0.0, 0.25}) {
        ASSERT_TRUE(click(26));
        EXPECT_EQ(extraValue(331), expected);
    }
}

TEST_F(SurfaceClick, PagesOpenAndClose) {
    s.hover = 3;
    ASSERT_TRUE(click(0));
    EXPECT_EQ(s.page, 2);
    EXPECT_EQ(s.focus, -1);
    EXPECT_EQ(s.hover, -1);
    ASSERT_TRUE(click(25));  // metering on the settings page
    EXPECT_EQ(extraValue(330), 1.0);
    ASSERT_TRUE(click(44));
    EXPECT_EQ(s.page, 0);
    ASSERT_TRUE(click(12));
    EXPECT_EQ(s.page, 1);
    ASSERT_TRUE(click(31));
    EXPECT_EQ(s.page, 0);
    EXPECT_EQ(recorder.take(), (Edits{begin(330), value(330, 1.0), end(330)}));
}

TEST_F(SurfaceClick, SnapshotButtonsOnlyReportTheirAction) {
    const auto before = s.legacyValues;
    ASSERT_TRUE(click(28));
    ASSERT_TRUE(click(29));
    ASSERT_TRUE(click(30));
    EXPECT_EQ(recorder.take(), (Edits{snapshot(0), snapshot(1), snapshot(-2)}));
    EXPECT_EQ(s.legacyValues, before);
}

TEST_F(SurfaceClick, ActivationIgnoresDragControlsAndUnknownIndices) {
    s.activate(13);
    s.activate(norvik::ceilingControl);
    s.activate(norvik::panelControlCount);
    s.activate(-1);
    s.step(-1, 0.1);
    s.step(norvik::panelControlCount, 0.1);
    EXPECT_TRUE(recorder.take().empty());
}

TEST(SurfaceGesture, HoldsAtMostThreeParameters) {
    Surface s;
    EditRecorder recorder;
    recorder.attach(s);
    for (std::uint32_t id : {10u, 11u, 12u, 13u}) {
        s.start(id);
    }
    EXPECT_EQ(s.activeCount, 3u);
    s.finishGesture();
    EXPECT_EQ(recorder.take(), (Edits{begin(10), begin(11), begin(12), end(10), end(11), end(12)}));
    EXPECT_EQ(s.activeCount, 0u);
}

TEST(SurfaceGesture, SetClampsStoresAndReports) {
    Surface s;
    EditRecorder recorder;
    recorder.attach(s);
    s.set(0, 1.7);
    s.set(2, -3);
    s.set(345, 0.25);
    EXPECT_EQ(s.legacyValues[0], 1.0);
    EXPECT_EQ(s.legacyValues[2], 0.0);
    EXPECT_EQ(s.extraValues[static_cast<std::size_t>(norvik::extraIndex(345))], 0.25);
    // A non-finite value is neither stored nor sent.
    s.set(0, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(s.legacyValues[0], 1.0);
    EXPECT_EQ(recorder.take(), (Edits{value(0, 1.0), value(2, 0.0), value(345, 0.25)}));
}

} // namespace
