#include "norvik/cairo/cairo_canvas.h"
#include "test_artwork.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>

namespace norvik::testing {
namespace {

constexpr std::uint32_t green = 0xFF20C040u;
constexpr std::uint32_t white = 0xFFFFFFFFu;

class CairoCanvasTest : public ::testing::Test {
protected:
    CairoCanvas& start(const CairoArtwork* artwork = nullptr) {
        canvas_.reset();
        store_ = std::make_unique<CairoBacking>();
        canvas_.emplace(1600, 800, artwork, store_.get());
        canvas_->begin(1600, 800, logicalWidth, logicalHeight);
        canvas_->scene(0);
        return *canvas_;
    }

    // Pixels that differ from the cleared panel in a device rectangle, and their rows.
    struct Ink {
        int count = 0;
        int top = 1 << 30;
        int bottom = -1;
    };
    Ink inkIn(int x0, int y0, int x1, int y1) const {
        Ink ink;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                if (store_->pixel(x, y) == panelClearColour) continue;
                ++ink.count;
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
            }
        }
        return ink;
    }

    std::unique_ptr<CairoBacking> store_;
    std::optional<CairoCanvas> canvas_;
};

TEST_F(CairoCanvasTest, ArgumentsThatDescribeNoShapeDrawNothingAndSpoilNothingAfterThem) {
    const float nan = std::nanf("");
    const float inf = INFINITY;
    struct Case {
        const char* name;
        std::function<void(Canvas&)> call;
    };
    const std::vector<Case> cases = {
        {"line with a NaN end", [&](Canvas& c) { c.line(nan, 400, 1600, 400, white, 4); }},
        {"line to infinity", [&](Canvas& c) { c.line(0, 400, inf, 400, white, 4); }},
        {"line of negative width", [&](Canvas& c) { c.line(0, 400, 1600, 400, white, -3); }},
        {"line of NaN width", [&](Canvas& c) { c.line(0, 400, 1600, 400, white, nan); }},
        {"box with a NaN corner", [&](Canvas& c) { c.box({nan, 0, 1600, 800}, 4, white, white, white); }},
        {"box of infinite width", [&](Canvas& c) { c.box({0, 0, inf, 800}, 4, white, white, white); }},
        {"ellipse of NaN height", [&](Canvas& c) { c.ellipse({0, 0, 1600, nan}, white, white, white); }},
        {"arc from a NaN angle", [&](Canvas& c) { c.arc({0, 0, 1600, 800}, nan, 90, white, 10); }},
        {"arc of infinite sweep", [&](Canvas& c) { c.arc({0, 0, 1600, 800}, 0, inf, white, 10); }},
        {"arc of negative width", [&](Canvas& c) { c.arc({0, 0, 1600, 800}, 0, 90, white, -10); }},
        {"text in a NaN rectangle", [&](Canvas& c) { c.text("NORVIK", {0, nan, 1600, 800}, 40, white, false, 0); }},
        {"text of NaN size", [&](Canvas& c) { c.text("NORVIK", {0, 0, 1600, 800}, nan, white, false, 0); }},
        {"text of size 0", [&](Canvas& c) { c.text("NORVIK", {0, 0, 1600, 800}, 0, white, false, 0); }},
        {"text in a rectangle without width", [&](Canvas& c) { c.text("NORVIK", {800, 0, 0, 800}, 40, white, false, 0); }},
        {"text of an empty string", [&](Canvas& c) { c.text("", {0, 0, 1600, 800}, 40, white, false, 0); }},
        {"layer over a NaN rectangle, drawn into", [&](Canvas& c) {
             EXPECT_TRUE(c.layer(300, {nan, 0, 100, 100}, 0));
             c.box({0, 0, 1600, 800}, 0, white, white, 0);
             c.endLayer();
         }},
        {"layer without area, drawn into", [&](Canvas& c) {
             EXPECT_TRUE(c.layer(300, {800, 400, 0, 100}, 0));
             c.box({0, 0, 1600, 800}, 0, white, white, 0);
             c.endLayer();
         }},
        {"endLayer without a layer", [&](Canvas& c) { c.endLayer(); }},
        {"image of NaN size", [&](Canvas& c) { EXPECT_FALSE(c.image(1, {0, 0, nan, 100})); }},
        {"image larger than any surface", [&](Canvas& c) { EXPECT_FALSE(c.image(1, {0, 0, 1.0e6f, 100})); }},
        {"image far outside the surface", [&](Canvas& c) { EXPECT_TRUE(c.image(1, {1.0e12f, 0, 102, 102})); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CairoCanvas& canvas = start(testCairoArtwork(fullArtwork & ~1u));
        k.call(canvas);
        EXPECT_EQ(inkIn(0, 0, 1600, 800).count, 0);
        canvas.box({0, 0, 1600, 800}, 0, green, green, 0);
        EXPECT_EQ(store_->pixel(800, 400), green);
        EXPECT_EQ(store_->pixel(2, 2), green);
    }
}

TEST_F(CairoCanvasTest, OpeningALayerClosesTheOpenOne) {
    CairoCanvas& canvas = start();
    ASSERT_TRUE(canvas.layer(200, {100, 100, 100, 100}, 0));
    ASSERT_TRUE(canvas.layer(201, {500, 100, 100, 100}, 0));
    canvas.box({0, 0, 1600, 800}, 0, green, green, 0);
    EXPECT_EQ(store_->pixel(150, 150), panelClearColour);
    EXPECT_EQ(store_->pixel(550, 150), green);
    canvas.endLayer();
    canvas.endLayer();
    canvas.box({0, 0, 1600, 800}, 0, green, green, 0);
    EXPECT_EQ(store_->pixel(150, 150), green);
}

TEST_F(CairoCanvasTest, TextStopsAtNulAndShowsLineBreaksOnTheSameLine) {
    CairoCanvas& canvas = start();
    canvas.text("AB", {100, 100, 400, 60}, 30, white, false, alignLeft);
    canvas.text(std::string("AB\0MMMM", 7), {100, 300, 400, 60}, 30, white, false, alignLeft);
    EXPECT_GT(inkIn(100, 100, 500, 160).count, 0);
    EXPECT_EQ(inkIn(100, 300, 500, 360).count, inkIn(100, 100, 500, 160).count);

    canvas.text("NORVIK\nQUENMAR\r\nLIMITER", {800, 100, 700, 600}, 30, white, false, alignLeft);
    const Ink ink = inkIn(800, 100, 1500, 700);
    ASSERT_GT(ink.count, 0);
    EXPECT_GT(ink.top, 400 - 30);
    EXPECT_LT(ink.bottom, 400 + 30);
}

TEST_F(CairoCanvasTest, ArcSweepsBeyondOneTurnDrawTheWholeEllipse) {
    CairoCanvas& canvas = start();
    canvas.arc({300, 300, 200, 200}, 30, 720, white, 6);
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{500, 400}, {400, 500}, {300, 400}, {400, 300}}) {
        EXPECT_NE(store_->pixel(x - (x == 500), y - (y == 500)), panelClearColour) << x << "," << y;
    }
    EXPECT_EQ(store_->pixel(400, 400), panelClearColour);
}

TEST_F(CairoCanvasTest, WorksWithoutAGivenBackingStore) {
    CairoCanvas canvas(160, 80, nullptr);
    canvas.begin(160, 80, logicalWidth, logicalHeight);
    EXPECT_TRUE(canvas.scene(0));
    EXPECT_FALSE(canvas.scene(0));
    canvas.box({0, 0, 800, 800}, 0, green, green, 0);
    EXPECT_EQ(canvas.backing().width(), 160);
    EXPECT_EQ(canvas.backing().pixel(40, 40), green);
    EXPECT_EQ(canvas.backing().pixel(120, 40), panelClearColour);
}

} // namespace
} // namespace norvik::testing
