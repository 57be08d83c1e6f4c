#include "norvik/cairo/cairo_canvas.h"
#include "norvik/editor/procedural_panel.h"
#include "norvik/editor/surface.h"
#include "test_artwork.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace norvik::testing {
namespace {

// Renders the procedural panel as Surface::draw does when the canvas has no artwork.
// The frames are written as PNG files: into NORVIK_RENDER_DIR when it is set (to look
// at them), else into a temporary folder removed afterwards.
class ProceduralRender : public ::testing::Test {
protected:
    CairoBacking& render(const Surface& surface, int width, int height) {
        store_ = std::make_unique<CairoBacking>();
        {
            CairoCanvas canvas(width, height, nullptr, store_.get());
            canvas.begin(width, height, logicalWidth, logicalHeight);
            EXPECT_FALSE(canvas.image(0, {0.0f, 0.0f, logicalWidth, logicalHeight}));
            drawProceduralPanel(surface, canvas);
        }
        const char* keep = std::getenv("NORVIK_RENDER_DIR");
        const std::filesystem::path folder = keep != nullptr ? std::filesystem::path(keep) : folder_.path();
        const auto name = "procedural_" + std::to_string(width) + "x" + std::to_string(height) + ".png";
        EXPECT_TRUE(store_->writePng(folder / name));
        return *store_;
    }

    static bool near(std::uint32_t pixel, std::uint32_t expected, int tolerance = 2) {
        for (int shift = 0; shift < 32; shift += 8) {
            const int a = static_cast<int>((pixel >> shift) & 0xffu);
            const int b = static_cast<int>((expected >> shift) & 0xffu);
            if (std::abs(a - b) > tolerance) return false;
        }
        return true;
    }

    // A panel with everything lit that can be: loud meters, EQ and dither on.
    static Surface busyPanel() {
        Surface s;
        s.meterLevel = {1.0, 0.5, 12.0, 1.0, 0.3};
        s.meterPeak = {1.0, 0.7, 0.0, 1.0, 0.5};
        s.legacyValues[8] = 0.0;
        s.extraValues[extra::ditherAlgorithm] = 1.0;
        s.extraValues[extra::eqEnable] = 1.0;
        s.extraValues[13] = 0.75;  // HIGH gain +9 dB
        s.focus = 13;
        s.hover = 13;
        for (std::size_t i = 0; i < Surface::barCount; ++i) s.barLevels[i] = 0.05 + 0.03 * static_cast<double>(i % 7);
        return s;
    }

    TempFolder folder_;
    std::unique_ptr<CairoBacking> store_;
};

// Segment 0 (lowest) and 49 (top) of the output meter at x 1361: their middles, clear
// of the sparkle line along each segment's top edge.
constexpr float segmentX = 1371.5f;
constexpr float lowSegmentY = 531.9f;
constexpr float topSegmentY = 236.9f;

TEST_F(ProceduralRender, FullSizeFrameShowsThePanelInsideItsCorners) {
    const CairoBacking& frame = render(busyPanel(), 1600, 800);
    // The chassis has rounded corners: the cleared panel shows there.
    EXPECT_EQ(frame.pixel(0, 0), panelClearColour);
    EXPECT_EQ(frame.pixel(1599, 799), panelClearColour);
    // Lit meter segments in their two colours.
    EXPECT_TRUE(near(frame.pixel(1371, 531), 0xffbce9ffu)) << std::hex << frame.pixel(1371, 531);
    EXPECT_TRUE(near(frame.pixel(1371, 236), 0xffd4efffu)) << std::hex << frame.pixel(1371, 236);
    // The right output meter at -10.5 dB leaves its top segment dark.
    EXPECT_FALSE(near(frame.pixel(1448, 236), 0xffd4efffu, 40)) << std::hex << frame.pixel(1448, 236);
    // Everything between is painted.
    EXPECT_NE(frame.pixel(800, 400), panelClearColour);
    EXPECT_NE(frame.pixel(20, 400), panelClearColour);
}

TEST_F(ProceduralRender, LetterboxedFramesKeepThePanelCentredAndWhole) {
    struct Case {
        int width, height;
        int barX, barY;  // a device pixel in the letterbox bar
    };
    for (const Case c : {Case{1000, 800, 500, 50}, Case{2000, 800, 100, 400}}) {
        SCOPED_TRACE(c.width);
        const CairoBacking& frame = render(busyPanel(), c.width, c.height);
        const DeviceMapping& m = frame.mapping();
        EXPECT_EQ(frame.pixel(c.barX, c.barY), panelClearColour);
        const auto at = [&](float x, float y) {
            return frame.pixel(static_cast<int>(m.x(x)), static_cast<int>(m.y(y)));
        };
        EXPECT_TRUE(near(at(segmentX, lowSegmentY), 0xffbce9ffu)) << std::hex << at(segmentX, lowSegmentY);
        EXPECT_TRUE(near(at(segmentX, topSegmentY), 0xffd4efffu)) << std::hex << at(segmentX, topSegmentY);
        EXPECT_NE(at(800.0f, 400.0f), panelClearColour);
    }
}

} // namespace
} // namespace norvik::testing
