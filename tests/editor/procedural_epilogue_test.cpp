#include "norvik/editor/control_table.h"
#include "panel_frame.h"
#include "shape_canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace {

using namespace paneltest;
using norvik::Canvas;
using norvik::Surface;

const std::string lastPanelCall = text("DEVELOPED BY BRASQUEL", "{1255,730,247,20}", "11", "0xFFE8E7DE", 1);

// The calls after the panel itself: ring, overlay and hint line.
Calls epilogueOf(const Calls& frame) {
    const auto last = std::find(frame.begin(), frame.end(), lastPanelCall);
    EXPECT_NE(last, frame.end());
    return Calls(last == frame.end() ? frame.end() : last + 1, frame.end());
}

Calls ringAround(const Surface& s, int index) {
    const auto r = s.controls[static_cast<std::size_t>(index)].rect;
    return recorded([&](Canvas& c) {
        c.box({r.x - 2.0f, r.y - 2.0f, r.w + 4.0f, r.h + 4.0f}, 2.0f, 0x00102020u, 0x00102020u, 0xffbce9ffu);
    });
}

Calls overlayOf(const Surface& s) {
    return recorded([&](Canvas& c) { s.drawOverlay(c); });
}

std::string hintLine(const Surface& s, int index) {
    return text(s.controls[static_cast<std::size_t>(index)].hint, "{72,774,1455,18}", "10", "0xFFBCC1B9", 1);
}

struct FocusCase {
    const char* name;
    int page;
    int focus;
    bool ring;
};
void PrintTo(const FocusCase& c, std::ostream* os) { *os << c.name; }

class ProceduralFocusRing : public ::testing::TestWithParam<FocusCase> {};

TEST_P(ProceduralFocusRing, MarksOnlyAControlOfThePageShown) {
    const auto& c = GetParam();
    Surface s;
    s.page = c.page;
    s.focus = c.focus;
    const Calls tail = epilogueOf(frameOf(s));
    Calls expected = c.ring ? ringAround(s, c.focus) : Calls{};
    if (c.page != 0) {
        const Calls overlay = overlayOf(s);
        expected.insert(expected.end(), overlay.begin(), overlay.end());
    }
    EXPECT_EQ(tail, expected);
}

INSTANTIATE_TEST_SUITE_P(Panel, ProceduralFocusRing,
                         ::testing::Values(FocusCase{"mainPanelControl", 0, 13, true},
                                           FocusCase{"noFocus", 0, -1, false},
                                           FocusCase{"focusPastTheTable", 0, norvik::panelControlCount, false},
                                           FocusCase{"mainControlUnderAnOverlay", 1, 13, false},
                                           FocusCase{"eqDetailControl", 1, 33, true},
                                           FocusCase{"eqDetailControlWithSettingsOpen", 2, 33, false},
                                           FocusCase{"settingsControl", 2, 24, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProceduralEpilogue, HintLineComesLastOverTheOverlay) {
    Surface s;
    s.page = 1;
    s.focus = 32;
    s.hover = 33;
    Calls expected = ringAround(s, 32);
    const Calls overlay = overlayOf(s);
    ASSERT_FALSE(overlay.empty());
    expected.insert(expected.end(), overlay.begin(), overlay.end());
    expected.push_back(text("Selected band Q, 0.2 to 12", "{72,774,1455,18}", "10", "0xFFBCC1B9", 1));
    EXPECT_EQ(epilogueOf(frameOf(s)), expected);
}

TEST(ProceduralEpilogue, HintLineShowsTheHoveredControlsHint) {
    struct Case {
        int page;
        int hover;
    };
    for (const Case c : {Case{0, 13}, Case{0, 45}, Case{0, 0}, Case{2, 26}}) {
        SCOPED_TRACE(c.hover);
        Surface s;
        s.page = c.page;
        s.hover = c.hover;
        const Calls frame = frameOf(s);
        EXPECT_EQ(frame.back(), hintLine(s, c.hover));
        EXPECT_EQ(countOf(frame, hintLine(s, c.hover)), 1u);
    }
    Surface threshold;
    threshold.hover = 13;
    EXPECT_EQ(frameOf(threshold).back(),
              text("Threshold: -30 to 0 dB; original mapping", "{72,774,1455,18}", "10", "0xFFBCC1B9", 1));
}

TEST(ProceduralEpilogue, NoHintWithoutAHoveredControl) {
    for (const int hover : {-1, norvik::panelControlCount, 1000}) {
        SCOPED_TRACE(hover);
        Surface s;
        s.hover = hover;
        EXPECT_TRUE(epilogueOf(frameOf(s)).empty());
    }
}

// ---- bottom strip ------------------------------------------------------------------

TEST(ProceduralBottomStrip, FreshModelShowsTheGridNoBarsAndFlatTraces) {
    Surface s;
    const Calls frame = frameOf(s);
    const std::size_t strip = findRun(frame, {"box {64,671,1472,99} 8 0xFF02090C 0xFF111B1E 0xFF78887C"});
    ASSERT_NE(strip, notFound);
    // 14 rows of 208 dots, row by row.
    ASSERT_GT(frame.size(), strip + 14 * 208);
    EXPECT_EQ(frame[strip + 1], "ellipse {72,680,2,2} 0xFF151710 0xFF050704 0xFF13160F");
    EXPECT_EQ(frame[strip + 2], "ellipse {79,680,2,2} 0xFF151710 0xFF050704 0xFF13160F");
    EXPECT_EQ(frame[strip + 208], "ellipse {1521,680,2,2} 0xFF151710 0xFF050704 0xFF13160F");
    EXPECT_EQ(frame[strip + 209], "ellipse {72,686,2,2} 0xFF151710 0xFF050704 0xFF13160F");
    EXPECT_EQ(frame[strip + 14 * 208], "ellipse {1521,758,2,2} 0xFF151710 0xFF050704 0xFF13160F");
    // No bars: the traces start right after the grid, from the strip's centre line.
    EXPECT_EQ(frame[strip + 14 * 208 + 1], "line 79 721 79 721 0x20FFB62C 9");

    norvik::testing::ShapeCanvas canvas;
    s.draw(canvas, 1600, 800);
    EXPECT_TRUE(canvas.boxesOfWidth(3.0f).empty());
    for (const auto& [colour, count] : {std::pair{0x20ffb62cu, 1024u}, std::pair{0x70ffd05bu, 1024u},
                                        std::pair{0xffffd77au, 1024u}, std::pair{0x18ffaa19u, 1024u},
                                        std::pair{0x55ff9b17u, 1024u}, std::pair{0xffbb781cu, 1024u}}) {
        const auto lines = canvas.linesOfColour(colour);
        ASSERT_EQ(lines.size(), count);
        for (const auto& l : lines) {
            EXPECT_EQ(l.y1, 721.0f);
            EXPECT_EQ(l.y2, 721.0f);
        }
        EXPECT_EQ(lines.back().x2, 1259.0f);
    }
}

TEST(ProceduralBottomStrip, TracesFollowTheirSamplesWithinTheStrip) {
    Surface s;
    s.traceLeft[0] = 0.2;    // 2.5 x 0.2 = half of the 36-unit swing upwards
    s.traceLeft[5] = std::numeric_limits<double>::quiet_NaN();
    s.traceRight[1023] = -5.0;  // limited to the full swing downwards
    norvik::testing::ShapeCanvas canvas;
    s.draw(canvas, 1600, 800);

    const auto left = canvas.linesOfColour(0xffffd77au);
    ASSERT_EQ(left.size(), 1024u);
    EXPECT_EQ(left[0].x1, 79.0f);
    EXPECT_EQ(left[0].y1, 721.0f);
    EXPECT_EQ(left[0].y2, 703.0f);
    EXPECT_EQ(left[1].y1, 703.0f);
    EXPECT_EQ(left[1].y2, 721.0f);
    EXPECT_EQ(left[0].width, 1.7f);
    EXPECT_EQ(left[5].y2, 721.0f);

    const auto right = canvas.linesOfColour(0xffbb781cu);
    ASSERT_EQ(right.size(), 1024u);
    EXPECT_EQ(right.back().y2, 757.0f);
    EXPECT_EQ(right.back().x2, 1259.0f);
    EXPECT_EQ(right.back().width, 1.0f);
    // Each segment is drawn as glow, body and core, in that order.
    const auto glow = canvas.linesOfColour(0x18ffaa19u);
    EXPECT_EQ(glow.back().y2, 757.0f);
    EXPECT_EQ(glow.back().width, 9.0f);
}

TEST(ProceduralBottomStrip, BarsRiseWithTheirLevelOverSeventyEightDecibels) {
    struct Case {
        double level;
        std::size_t bars;
        float height;
    };
    for (const Case c : {Case{1.0, 160, 81.0f}, Case{4.0, 160, 81.0f}, Case{0.01122018454, 160, 40.5f},
                         Case{1e-4, 0, 0.0f}}) {
        SCOPED_TRACE(c.level);
        Surface s;
        s.barLevels.fill(c.level);
        norvik::testing::ShapeCanvas canvas;
        s.draw(canvas, 1600, 800);
        const auto bars = canvas.boxesOfWidth(3.0f);
        ASSERT_EQ(bars.size(), c.bars);
        ASSERT_EQ(canvas.linesOfColour(0x22ff9e19u).size(), c.bars);
        if (c.bars == 0) continue;
        EXPECT_FLOAT_EQ(bars.front().r.x, 75.5f);
        EXPECT_FLOAT_EQ(bars.back().r.x, 77.0f + 7.4f * 159.0f - 1.5f);
        EXPECT_NEAR(bars.front().r.h, c.height, 1e-3);
        EXPECT_FLOAT_EQ(bars.front().r.y, 758.0f - bars.front().r.h);
        EXPECT_EQ(bars.front().top, 0xffffe49au);
        EXPECT_EQ(bars.front().bottom, 0xff7d4308u);
    }
}

TEST(ProceduralBottomStrip, BarsInterpolateBetweenNeighbouringLevels) {
    Surface s;
    s.barLevels[31] = 1.0;  // only the last level is up: the last few bars lean into it
    norvik::testing::ShapeCanvas canvas;
    s.draw(canvas, 1600, 800);
    const auto bars = canvas.boxesOfWidth(3.0f);
    ASSERT_EQ(bars.size(), 6u);  // bars 154 ... 159, between levels 30 and 31
    EXPECT_FLOAT_EQ(bars.front().r.x, 77.0f + 7.4f * 154.0f - 1.5f);
    EXPECT_FLOAT_EQ(bars.back().r.h, 81.0f);
    for (std::size_t i = 1; i < bars.size(); ++i) EXPECT_GT(bars[i].r.h, bars[i - 1].r.h);
}

} // namespace
