#include "norvik/editor/painters.h"
#include "shape_canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace {

using norvik::testing::ShapeCanvas;
namespace paint = norvik::paint;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// ---- fader --------------------------------------------------------------------------

struct FaderCase {
    const char* name;
    double value;
    float capCentre;
};

class FaderCap : public ::testing::TestWithParam<FaderCase> {};

TEST_P(FaderCap, SitsAtTheValueAndFillsDownToTheBottom) {
    const auto& c = GetParam();
    const float x = 559.0f, top = 235.0f, bottom = 565.0f;
    const std::uint32_t colour = 0xffd4efffu;
    ShapeCanvas canvas;
    paint::fader(canvas, x, top, bottom, c.value, colour);

    // Groove around the whole travel, whatever the value.
    ASSERT_GE(canvas.boxes.size(), 2u);
    EXPECT_EQ(canvas.boxes[0].r.y, top - 10.0f);
    EXPECT_EQ(canvas.boxes[0].r.h, bottom - top + 20.0f);

    // Lines: groove edge, wide glow fill, coloured fill, then the cap's three lines.
    ASSERT_EQ(canvas.lines.size(), 6u);
    const auto& glow = canvas.lines[1];
    const auto& fill = canvas.lines[2];
    EXPECT_EQ(glow.colour, 0x18ffd069u);
    EXPECT_EQ(glow.width, 12.0f);
    EXPECT_EQ(fill.colour, colour);
    EXPECT_EQ(fill.width, 2.0f);
    for (const auto& l : {glow, fill}) {
        EXPECT_EQ(l.x1, x);
        EXPECT_EQ(l.x2, x);
        EXPECT_FLOAT_EQ(l.y1, c.capCentre);
        EXPECT_EQ(l.y2, bottom);
    }

    // The cap body is 62 high, from y_c - 29; the index line sits at y_c + 1.
    const auto body = canvas.boxesOfWidth(46.0f);
    ASSERT_EQ(body.size(), 1u);
    EXPECT_EQ(body[0].r.x, x - 23.0f);
    EXPECT_FLOAT_EQ(body[0].r.y, c.capCentre - 29.0f);
    EXPECT_EQ(body[0].r.h, 62.0f);
    EXPECT_FLOAT_EQ(canvas.lines[4].y1, c.capCentre + 1.0f);
    EXPECT_EQ(canvas.lines[4].colour, colour);
}

INSTANTIATE_TEST_SUITE_P(Painters, FaderCap,
                         ::testing::Values(FaderCase{"bottom", 0.0, 565.0f}, FaderCase{"middle", 0.5, 400.0f},
                                           FaderCase{"top", 1.0, 235.0f}, FaderCase{"belowRange", -0.25, 565.0f},
                                           FaderCase{"aboveRange", 1.5, 235.0f}, FaderCase{"nan", nan, 565.0f},
                                           FaderCase{"infinite", std::numeric_limits<double>::infinity(), 235.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Painters, FaderCapShadowIsCentredAndLightensOutwards) {
    const float x = 885.0f;
    ShapeCanvas canvas;
    paint::fader(canvas, x, 274.0f, 547.0f, 0.25, 0xffbce9ffu);
    std::vector<ShapeCanvas::Box> shadows;
    for (const auto& b : canvas.boxes) {
        if (b.top == 0x05000000u) shadows.push_back(b);
    }
    ASSERT_EQ(shadows.size(), 8u);
    const float yc = 547.0f - 0.25f * (547.0f - 274.0f);
    for (int n = 0; n < 8; ++n) {
        SCOPED_TRACE(n);
        const auto& s = shadows[static_cast<std::size_t>(n)];
        const float k = static_cast<float>(8 - n);  // drawn from k = 8 down to 1
        EXPECT_FLOAT_EQ(s.r.x + s.r.w / 2.0f, x);
        EXPECT_FLOAT_EQ(s.r.w, 46.0f + k);
        EXPECT_FLOAT_EQ(s.r.y, yc - 21.0f + k);
        EXPECT_EQ(s.r.h, 51.0f);
        EXPECT_EQ(s.bottom, 0x17000000u);
        EXPECT_EQ(s.outline, 0u);
    }
}

// ---- selector -----------------------------------------------------------------------

TEST(Painters, EnabledSelectorHasBrightLabelAndChevron) {
    ShapeCanvas canvas;
    paint::selector(canvas, {1124, 234, 168, 42}, "4x", true);
    ShapeCanvas expected;
    expected.box({1126, 238, 168, 42}, 2, 0x66000000, 0xaa000000, 0);
    expected.box({1124, 234, 168, 42}, 2, 0xff050706, 0xff101511, 0xffaaa58e);
    expected.line(1126, 236, 1290, 236, 0xff242821, 1);
    expected.text("4x", {1137, 234, 133, 42}, 18, 0xffb5e4ed, false, 0);
    expected.line(1270, 234 + 0.44f * 42, 1276, 234 + 0.57f * 42, 0xffd4efff, 2);
    expected.line(1276, 234 + 0.57f * 42, 1282, 234 + 0.44f * 42, 0xffd4efff, 2);
    EXPECT_EQ(canvas.calls, expected.calls);
}

TEST(Painters, DisabledSelectorGreysTheLabelAndHasNoChevron) {
    ShapeCanvas canvas;
    paint::selector(canvas, {1124, 317, 168, 38}, "Unavailable", false);
    ASSERT_EQ(canvas.texts.size(), 1u);
    EXPECT_EQ(canvas.texts[0].text, "Unavailable");
    EXPECT_EQ(canvas.texts[0].colour, 0xffa4aaa0u);
    EXPECT_TRUE(canvas.linesOfColour(0xffd4efffu).empty());
    EXPECT_EQ(canvas.lines.size(), 1u);  // only the inner highlight
}

// ---- push-button face and read-out box ------------------------------------------------

struct ButtonCase {
    const char* name;
    bool active;
    bool dimmed;
    std::uint32_t faceTop, faceBottom, border, highlight, ink;
    float labelY;
};

class PushButtonFace : public ::testing::TestWithParam<ButtonCase> {};

TEST_P(PushButtonFace, DrawsItsStateColours) {
    const auto& c = GetParam();
    ShapeCanvas canvas;
    paint::pushButton(canvas, {86, 603, 69, 32}, "HARD", c.active, c.dimmed);
    ShapeCanvas expected;
    expected.box({87, 606, 69, 32}, 4, 0xff05090a, 0xff020506, 0xff030506);
    expected.box({86, 603, 69, 32}, 4, c.faceTop, c.faceBottom, c.border);
    expected.line(91, 605, 150, 605, c.highlight, 1);
    expected.line(91, 633, 150, 633, 0xff080d0e, 1);
    expected.text("HARD", {86, c.labelY, 69, 32}, 14, c.ink, false, 1);
    EXPECT_EQ(canvas.calls, expected.calls);
}

INSTANTIATE_TEST_SUITE_P(
    Painters, PushButtonFace,
    ::testing::Values(
        ButtonCase{"inactive", false, false, 0xff344044, 0xff0b1012, 0xffa0aaa5, 0xffd6d4c4, 0xffe8e7de, 603},
        ButtonCase{"active", true, false, 0xff554626, 0xff14191a, 0xffd4efff, 0xffd6d4c4, 0xffd4efff, 602},
        ButtonCase{"dimmed", false, true, 0xff344044, 0xff0b1012, 0xff485052, 0xff59605f, 0xff697678, 603},
        ButtonCase{"dimmedActive", true, true, 0xff554626, 0xff14191a, 0xff485052, 0xff59605f, 0xff697678, 602}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Painters, ReadoutBoxIsOneDarkField) {
    ShapeCanvas canvas;
    paint::readoutBox(canvas, {520, 596, 124, 36});
    ShapeCanvas expected;
    expected.box({520, 596, 124, 36}, 2, 0xff070c0f, 0xff172226, 0xffb2b9a7);
    EXPECT_EQ(canvas.calls, expected.calls);
}

// ---- arrow label ---------------------------------------------------------------------

struct ArrowCase {
    const char* name;
    norvik::Rect r;
    float size;
    paint::ArrowHeads heads;
};

class ArrowLabel : public ::testing::TestWithParam<ArrowCase> {};

// The arrow is lines, never a glyph a face might lack: the only texts are the two words,
// set either side of it.
TEST_P(ArrowLabel, SetsTheWordsEitherSideOfAnArrowMadeOfLines) {
    const auto& c = GetParam();
    const std::uint32_t ink = 0xffe8e7deu;
    ShapeCanvas canvas;
    paint::arrowLabel(canvas, c.r, "A", "B", c.size, ink, c.heads);
    const float cx = c.r.x + c.r.w / 2, cy = c.r.y + c.r.h / 2;

    const bool both = c.heads == paint::ArrowHeads::both;
    ASSERT_EQ(canvas.lines.size(), both ? 5u : 3u);
    const auto& shaft = canvas.lines[0];
    EXPECT_EQ(shaft.y1, cy);
    EXPECT_EQ(shaft.y2, cy);
    EXPECT_FLOAT_EQ(shaft.x1 + shaft.x2, 2 * cx) << "centred on the label";
    const float left = std::min(shaft.x1, shaft.x2), right = std::max(shaft.x1, shaft.x2);
    EXPECT_GT(right - left, 0.5f * c.size);
    int atRight = 0, atLeft = 0;
    for (std::size_t i = 1; i < canvas.lines.size(); ++i) {
        const auto& head = canvas.lines[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(head.colour, ink);
        EXPECT_EQ(head.width, shaft.width);
        // Each head line runs from off the shaft, within its span, to one of its tips.
        EXPECT_EQ(head.y2, cy);
        EXPECT_NE(head.y1, cy);
        EXPECT_GT(head.x1, left);
        EXPECT_LT(head.x1, right);
        atRight += head.x2 == right ? 1 : 0;
        atLeft += head.x2 == left ? 1 : 0;
    }
    EXPECT_EQ(atRight, 2);
    EXPECT_EQ(atLeft, both ? 2 : 0);
    // A head's two lines mirror each other about the shaft.
    EXPECT_FLOAT_EQ(canvas.lines[1].y1 + canvas.lines[2].y1, 2 * cy);

    ASSERT_EQ(canvas.texts.size(), 2u);
    const auto& from = canvas.texts[0];
    const auto& to = canvas.texts[1];
    EXPECT_EQ(from.text, "A");
    EXPECT_EQ(to.text, "B");
    for (const auto& word : {from, to}) {
        EXPECT_EQ(word.size, c.size);
        EXPECT_EQ(word.colour, ink);
        EXPECT_EQ(word.align, norvik::alignCentre);
        EXPECT_EQ(word.r.y, c.r.y);
        EXPECT_EQ(word.r.h, c.r.h);
    }
    const float fromCentre = from.r.x + from.r.w / 2, toCentre = to.r.x + to.r.w / 2;
    EXPECT_FLOAT_EQ(fromCentre + toCentre, 2 * cx) << "the words mirror each other";
    // Clear of the arrow by more than half a capital, and inside the button.
    EXPECT_LT(fromCentre, left - 0.3f * c.size);
    EXPECT_GT(fromCentre, c.r.x + 0.3f * c.size);
}

INSTANTIATE_TEST_SUITE_P(
    Painters, ArrowLabel,
    ::testing::Values(ArrowCase{"artworkCopyButton", {1645, 790, 55, 47}, 19, paint::ArrowHeads::forward},
                      ArrowCase{"proceduralCopyButton", {1459, 594, 68, 48}, 14, paint::ArrowHeads::both}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
