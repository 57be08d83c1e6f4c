/*
 * Checks the screw and the panel plate by painting them on a ShapeCanvas and inspecting the
 * recorded shapes. Fixed parts are compared call by call with a second canvas, while stripes,
 * hairlines and screws are picked out by their colours and then counted or measured. Changing one
 * of those colours in the painter therefore empties the matching selection here.
 */
#include "norvik/editor/painters.h"
#include "shape_canvas.h"

#include <gtest/gtest.h>

namespace {

using norvik::testing::ShapeCanvas;
namespace paint = norvik::paint;

TEST(Painters, ScrewGeometry) {
    ShapeCanvas canvas;
    paint::screw(canvas, 31, 755);
    ShapeCanvas expected;
    expected.ellipse({23, 749, 16, 16}, 0xff020302, 0xff14150f, 0xff050504);
    // The head is centred on the point passed in: 25 + 6 = 31 and 749 + 6 = 755.
    expected.ellipse({25, 749, 12, 12}, 0xffe1dfcd, 0xff4d5145, 0xff050604);
    expected.arc({26, 750, 10, 10}, 195, 110, 0xfff4f0da, 1);
    expected.line(28, 758, 34, 752, 0xff060805, 2);
    expected.line(29, 753, 33, 757, 0xff080a06, 2);
    EXPECT_EQ(canvas.calls, expected.calls);
}

// Head ellipses of the screws a plate carries, in drawing order.
std::vector<norvik::Rect> screwHeads(const ShapeCanvas& canvas) {
    std::vector<norvik::Rect> heads;
    for (const auto& e : canvas.ellipses) {
        // A screw has two ellipses; only the head has this top colour, so each screw counts once.
        if (e.top == 0xffe1dfcdu) heads.push_back(e.r);
    }
    return heads;
}

std::size_t hairlineCount(const ShapeCanvas& canvas) {
    return canvas.linesOfColour(0x06fff5e3u).size() + canvas.linesOfColour(0x050d0904u).size();
}

TEST(Painters, PanelPlateTitleAndCornerScrews) {
    ShapeCanvas canvas;
    paint::panel(canvas, {64, 145, 185, 506}, "INPUT");

    // Shadow, frame and plate come first.
    ShapeCanvas expected;
    // The shadow is the plate moved by (3, 5), and the frame is the plate grown by 3 on every
    // side.
    expected.box({67, 150, 185, 506}, 5, 0xff020506, 0xff030708, 0xff020303);
    expected.box({61, 142, 191, 512}, 5, 0xff11191b, 0xff05090a, 0xffc3c8bd);
    expected.box({64, 145, 185, 506}, 3, 0xff9b927b, 0xff49463b, 0xff17140f);
    ASSERT_GE(canvas.calls.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(canvas.calls.begin(), canvas.calls.begin() + 3), expected.calls);

    ASSERT_EQ(canvas.texts.size(), 1u);
    const auto& title = canvas.texts[0];
    EXPECT_EQ(title.text, "INPUT");
    EXPECT_EQ(title.r.x, 72.0f);
    EXPECT_EQ(title.r.y, 158.0f);
    EXPECT_EQ(title.r.w, 169.0f);
    EXPECT_EQ(title.r.h, 30.0f);
    EXPECT_EQ(title.size, 20.0f);
    EXPECT_EQ(title.colour, 0xff100f0cu);
    EXPECT_EQ(title.align, norvik::alignCentre);

    // Heads centred on (X + 9, Y + 9), (X + 9, Y + H - 11), (X + W - 9, Y + 9), (X + W - 9, Y + H - 11).
    const auto heads = screwHeads(canvas);
    ASSERT_EQ(heads.size(), 4u);
    const float centres[4][2] = {{73, 154}, {73, 640}, {240, 154}, {240, 640}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(heads[i].x + 6.0f, centres[i][0]);
        EXPECT_EQ(heads[i].y + 6.0f, centres[i][1]);
    }
    // The screws are the last thing drawn, over the title.
    EXPECT_EQ(canvas.calls.back().rfind("line", 0), 0u);
    // A screw is five calls, two ellipses, an arc and two lines, so the fifth from the end opens
    // the last screw.
    EXPECT_EQ(canvas.calls[canvas.calls.size() - 5].rfind("ellipse", 0), 0u);
}

TEST(Painters, PanelBrushedStripesFadeAwayFromTheFifth) {
    ShapeCanvas canvas;
    paint::panel(canvas, {952, 145, 150, 506}, "DITHER");
    std::vector<ShapeCanvas::Box> stripes;
    for (const auto& b : canvas.boxes) {
        // The faint bottom colour marks the stripes among the other boxes.
        if (b.bottom == 0x01000000u) stripes.push_back(b);
    }
    ASSERT_EQ(stripes.size(), 20u);
    EXPECT_EQ(stripes[4].top, 0x0affe9bbu);   // cos(0): full 10
    EXPECT_EQ(stripes[19].top, 0x00ffe9bbu);  // cos(3.15): none, yet still drawn
    const float pitch = (150.0f - 8.0f) / 20.0f;
    EXPECT_FLOAT_EQ(stripes[0].r.x, 956.0f);
    // The last stripe ends one unit past 20 pitches of 7.1, as each is a unit wider than its pitch
    // and leaves no seam.
    EXPECT_FLOAT_EQ(stripes[19].r.x + stripes[19].r.w, 956.0f + 20.0f * pitch + 1.0f);
    EXPECT_EQ(stripes[0].r.h, 496.0f);
    // The top byte is the alpha; a negative cosine turned into a byte could wrap to a large value,
    // so 10 is the limit.
    for (const auto& s : stripes) EXPECT_LE(s.top >> 24, 10u);
}

TEST(Painters, PanelHairlinesAlternateAndNeedNineUnits) {
    ShapeCanvas tall;
    paint::panel(tall, {64, 145, 185, 506}, "INPUT");
    // k = 4, 6, ... 500 (k < 506 - 4): 249 lines, light where bit 1 of k is clear.
    EXPECT_EQ(hairlineCount(tall), 249u);
    const auto light = tall.linesOfColour(0x06fff5e3u);
    ASSERT_FALSE(light.empty());
    EXPECT_EQ(light[0].y1, 149.0f);  // k = 4
    // 6 is binary 110, with bit 1 set, so the first dark line is at 145 + 6.
    EXPECT_EQ(tall.linesOfColour(0x050d0904u)[0].y1, 151.0f);  // k = 6
    EXPECT_EQ(light[0].width, 0.4f);

    // At 8.9 the loop limit of 4.9 would still admit k = 4, so the minimum of nine units is a rule
    // of its own.
    for (float h : {8.9f, 0.0f, -20.0f}) {
        ShapeCanvas low;
        paint::panel(low, {0, 0, 100, h}, "");
        EXPECT_EQ(hairlineCount(low), 0u) << h;
    }
    ShapeCanvas nine;
    // The limit here is 5.5, so k = 4 draws and k = 6 does not.
    paint::panel(nine, {0, 0, 100, 9.5f}, "");
    EXPECT_EQ(hairlineCount(nine), 1u);
}

} // namespace
