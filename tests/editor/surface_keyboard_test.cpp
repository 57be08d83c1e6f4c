#include "editor/edit_recorder.h"

#include <gtest/gtest.h>

namespace {

using namespace norvik::testing;
using norvik::Surface;
using Edits = std::vector<Edit>;

class SurfaceKeyboard : public ::testing::Test {
protected:
    SurfaceKeyboard() { recorder.attach(s); }

    bool tab(bool shift = false) { return s.key(Surface::keyTab, shift, false); }

    Surface s;
    EditRecorder recorder;
};

TEST_F(SurfaceKeyboard, ArrowsStepTheFocusedDragControl) {
    struct Case {
        std::uint32_t key;
        bool shift, command;
        double delta;
    };
    const Case cases[] = {
        {Surface::keyUp, false, false, 0.005},    {Surface::keyRight, true, false, 0.0005},
        {Surface::keyDown, false, true, -0.05},   {Surface::keyLeft, false, false, -0.005},
        {Surface::keyUp, true, true, 0.0005},  // Shift wins over Ctrl
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << ' ' << c.shift << c.command);
        s.legacyValues[2] = 0.5;
        s.focus = 15;  // release fader
        ASSERT_TRUE(s.key(c.key, c.shift, c.command));
        EXPECT_EQ(recorder.take(), (Edits{begin(2), value(2, 0.5 + c.delta), end(2)}));
        EXPECT_EQ(s.focus, 15);
    }
}

TEST_F(SurfaceKeyboard, HomeAndEndGoToTheEndsOfTheRange) {
    s.focus = 14;  // threshold read-out, linked to the second threshold
    ASSERT_TRUE(s.key(Surface::keyHome, false, false));
    EXPECT_EQ(recorder.take(), (Edits{begin(0), begin(1), value(0, 0.0), value(1, 0.0), end(0), end(1)}));
    ASSERT_TRUE(s.key(Surface::keyEnd, false, false));
    EXPECT_EQ(recorder.take(), (Edits{begin(0), begin(1), value(0, 1.0), value(1, 1.0), end(0), end(1)}));
    EXPECT_EQ(s.activeCount, 0u);
}

TEST_F(SurfaceKeyboard, KeysClickControlsThatAreNotDragged) {
    s.focus = 5;  // EQ enable, on
    ASSERT_TRUE(s.key(Surface::keyUp, false, false));
    EXPECT_EQ(recorder.take(), (Edits{begin(316), value(316, 0.0), end(316)}));
    ASSERT_TRUE(s.key(Surface::keySpace, false, false));
    ASSERT_TRUE(s.key(Surface::keyEnter, false, false));
    EXPECT_EQ(recorder.take(), (Edits{begin(316), value(316, 1.0), end(316), begin(316), value(316, 0.0),
                                      end(316)}));

    // Enter on a drag control is taken but changes nothing.
    s.focus = 15;
    EXPECT_TRUE(s.key(Surface::keyEnter, false, false));
    EXPECT_TRUE(recorder.take().empty());
    EXPECT_FALSE(s.key('A', false, false));
}

TEST_F(SurfaceKeyboard, KeysNeedALiveFocus) {
    EXPECT_FALSE(s.key(Surface::keyUp, false, false));  // no focus
    s.focus = 18;  // a TPDF target while legacy filtered dither is chosen
    EXPECT_FALSE(s.key(Surface::keyEnter, false, false));
    s.focus = 32;  // an EQ detail field while the main panel is shown
    EXPECT_FALSE(s.key(Surface::keyUp, false, false));
    s.focus = 99;
    EXPECT_FALSE(s.key(Surface::keyUp, false, false));
    EXPECT_TRUE(recorder.take().empty());
}

TEST_F(SurfaceKeyboard, TabWalksTheLiveControlsOfThePage) {
    struct Case {
        std::int32_t page;
        std::int32_t from;
        bool shift;
        std::int32_t expected;
    };
    const Case cases[] = {
        {0, -1, false, 0},
        {0, 0, false, 1},
        {0, 16, false, 20},  // TPDF targets are disabled
        {0, 23, false, 27},  // the settings page's controls are skipped
        {0, 45, false, 46},  // the ceiling read-out ends the order
        {0, 46, false, 0},   // wraps
        {0, 0, true, 46},
        {0, -1, true, 45},   // without focus Shift+Tab starts at the last but one control
        {2, -1, false, 24},
        {2, -1, true, 44},
        {1, 44, false, 31},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << c.page << " from " << c.from << (c.shift ? " shift" : ""));
        s.page = c.page;
        s.focus = c.from;
        ASSERT_TRUE(tab(c.shift));
        EXPECT_EQ(s.focus, c.expected);
    }
}

TEST_F(SurfaceKeyboard, TabSkipsBankSwitchInMonoAndFinishesTheGesture) {
    s.hostStereo = false;
    const auto p = pointIn(s, 15);
    s.mouseDown(p.x, p.y, 1600, 800);
    recorder.take();
    s.focus = 10;
    ASSERT_TRUE(tab());
    EXPECT_EQ(s.focus, 12);
    EXPECT_EQ(recorder.take(), (Edits{end(2)}));
    EXPECT_EQ(s.dragIndex, -1);
}

TEST_F(SurfaceKeyboard, TabFindsNothingOnAPageWithoutControls) {
    s.page = 3;
    s.focus = 4;
    EXPECT_FALSE(tab());
    EXPECT_EQ(s.focus, 4);
}

TEST_F(SurfaceKeyboard, EscapeClosesAnOverlayPage) {
    EXPECT_FALSE(s.key(Surface::keyEscape, false, false));
    s.page = 1;
    s.focus = 33;
    EXPECT_TRUE(s.key(Surface::keyEscape, false, false));
    EXPECT_EQ(s.page, 0);
    EXPECT_EQ(s.focus, -1);
}

} // namespace
