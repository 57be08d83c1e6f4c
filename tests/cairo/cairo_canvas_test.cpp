#include "norvik/cairo/cairo_canvas.h"
#include "support/shapeless_canvas_calls.h"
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
    for (const ShapelessCall& k : shapelessCalls(white)) {
        SCOPED_TRACE(k.name);
        CairoCanvas& canvas = start(testCairoArtwork(fullArtwork & ~1u));
        k.call(canvas);
        EXPECT_EQ(inkIn(0, 0, 1600, 800).count, 0);
        canvas.box({0, 0, 1600, 800}, 0, green, green, 0);
        EXPECT_EQ(store_->pixel(800, 400), green);
        EXPECT_EQ(store_->pixel(2, 2), green);
    }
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
