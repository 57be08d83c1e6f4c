#include "norvik/windows/windows_canvas.h"
#include "support/shapeless_canvas_calls.h"
#include "windows_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>

namespace norvik::testing {
namespace {

constexpr std::uint32_t green = 0xFF20C040u;
constexpr std::uint32_t white = 0xFFFFFFFFu;

class WindowsCanvasTest : public ::testing::Test {
protected:
    WindowsCanvas& start(const WindowsArtwork* artwork = nullptr, int width = 1600, int height = 800) {
        canvas_.reset();
        store_ = std::make_unique<WindowsBacking>();
        canvas_.emplace(nullptr, width, height, artwork, store_.get());
        canvas_->begin(width, height, logicalWidth, logicalHeight);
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
        const WindowsPixels& pixels = *store_->canvasPixels();
        pixels.flush();
        const std::uint32_t* bits = pixels.bits();
        Ink ink;
        for (int y = std::max(y0, 0); y < std::min(y1, pixels.height()); ++y) {
            for (int x = std::max(x0, 0); x < std::min(x1, pixels.width()); ++x) {
                const std::uint32_t rgb = bits[static_cast<std::size_t>(y) * static_cast<std::size_t>(pixels.width()) +
                                               static_cast<std::size_t>(x)];
                if ((rgb & 0x00FFFFFFu) == (panelClearColour & 0x00FFFFFFu)) continue;
                ++ink.count;
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
            }
        }
        return ink;
    }

    std::unique_ptr<WindowsBacking> store_;
    std::optional<WindowsCanvas> canvas_;
};

TEST_F(WindowsCanvasTest, ArgumentsThatDescribeNoShapeDrawNothingAndSpoilNothingAfterThem) {
    for (const ShapelessCall& k : shapelessCalls(white)) {
        SCOPED_TRACE(k.name);
        WindowsCanvas& canvas = start(testWindowsArtwork(fullArtwork & ~1u));
        k.call(canvas);
        EXPECT_EQ(inkIn(0, 0, 1600, 800).count, 0);
        canvas.box({0, 0, 1600, 800}, 0, green, green, 0);
        EXPECT_EQ(store_->pixel(800, 400), green);
        EXPECT_EQ(store_->pixel(2, 2), green);
    }
}

TEST_F(WindowsCanvasTest, SquareAndNearlySquareCornersAreOutlinedAtEveryScale) {
    // Corner arcs far below a pixel used to overflow the stack of Wine's GDI+.
    for (const auto& [width, height] : std::vector<std::pair<int, int>>{{800, 400}, {1600, 800}, {3200, 1600}, {4800, 2400}}) {
        WindowsCanvas& canvas = start(nullptr, width, height);
        std::uint32_t scene = 0;
        for (const float radius : {0.0f, 0.003f, 0.1f, 0.3f}) {
            SCOPED_TRACE(std::to_string(width) + " radius " + std::to_string(radius));
            ASSERT_TRUE(canvas.scene(++scene));
            const float s = store_->mapping().scale;
            canvas.box({100.37f, 100.61f, 200.3f, 100.7f}, radius, green, green, white);
            const int x = static_cast<int>(std::lround(250 * s)), y = static_cast<int>(std::lround(150 * s));
            EXPECT_EQ(store_->pixel(x, y), green);
            EXPECT_GT(inkIn(static_cast<int>(99 * s), static_cast<int>(99 * s), static_cast<int>(102 * s) + 1,
                            static_cast<int>(102 * s) + 1)
                          .count,
                      0)
                << "the top-left corner is drawn";
        }
    }
}

TEST_F(WindowsCanvasTest, ALayerLeftOpenDoesNotClipTheNextFrame) {
    WindowsCanvas& canvas = start();
    ASSERT_TRUE(canvas.layer(200, {100, 100, 10, 10}, 0));
    canvas_.reset();  // the frame ends with its layer open
    WindowsCanvas next(nullptr, 1600, 800, nullptr, store_.get());
    next.box({0, 0, 1600, 800}, 0, green, green, 0);
    EXPECT_EQ(store_->pixel(800, 400), green);
}

TEST_F(WindowsCanvasTest, TextStopsAtNulAndShowsLineBreaksOnTheSameLine) {
    WindowsCanvas& canvas = start();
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

TEST_F(WindowsCanvasTest, CurvesNarrowerThanTheirPenDrawAsRoundBlobs) {
    // Stroking such curves used to overflow the stack of Wine's GDI+.
    for (const auto& [width, height] : std::vector<std::pair<int, int>>{{1600, 800}, {3200, 1600}}) {
        WindowsCanvas& canvas = start(nullptr, width, height);
        std::uint32_t scene = 0;
        for (const float size : {0.001f, 0.01f, 0.05f, 0.2f, 0.5f, 3.0f}) {
            for (const float pen : {0.5f, 1.0f, 6.0f, 20.0f}) {
                SCOPED_TRACE(std::to_string(width) + " size " + std::to_string(size) + " pen " + std::to_string(pen));
                ASSERT_TRUE(canvas.scene(++scene)) << "a new scene starts from the empty panel";
                canvas.ellipse({400.3f, 300.7f, size, size}, 0, 0, white);
                canvas.arc({700.3f, 300.7f, size, size}, 10, 200, white, pen);
                canvas.arc({1000.3f, 300.7f, size, size * 2}, -30, -90, white, pen);
                const float s = store_->mapping().scale;
                const auto inkAround = [&](float x, float y) {
                    const int px = static_cast<int>(x * s), py = static_cast<int>(y * s);
                    return inkIn(px - 2, py - 2, px + 3, py + 3).count;
                };
                // Whatever is two pixels or more across shows.
                if ((size + 1.0f) * s >= 2.0f) {
                    EXPECT_GT(inkAround(400.3f, 300.7f), 0);
                }
                if ((size + pen) * s >= 2.0f) {
                    EXPECT_GT(inkAround(700.3f + size / 2, 300.7f + size / 2), 0);
                }
            }
        }
    }
}

TEST_F(WindowsCanvasTest, AnOutlinedDotCoversItsPenWidth) {
    WindowsCanvas& canvas = start(nullptr, 3200, 1600);
    canvas.ellipse({400, 300, 0.2f, 0.2f}, 0, 0, white);
    canvas.arc({600, 300, 0.5f, 0.5f}, 0, 90, white, 10);
    // A 1-unit pen around a 0.2-unit ellipse covers 1.2 units: 2.4 pixels at scale 2.
    EXPECT_EQ(store_->pixel(800, 600), white);
    EXPECT_EQ(store_->pixel(804, 600), panelClearColour);
    // A 10-unit pen: a blob of 10.5 units around (600.25, 300.25), 21 pixels wide.
    EXPECT_EQ(store_->pixel(1200 + 8, 600), white);
    EXPECT_EQ(store_->pixel(1200 + 13, 600), panelClearColour);
}

} // namespace
} // namespace norvik::testing
