#include "norvik/windows/windows_canvas.h"
#include "windows_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace norvik::testing {
namespace {

// Draws one frame with every primitive over the test artwork and keeps it as
// windows_frame.png in the working folder, for a look at how GDI+ renders the panel.
TEST(WindowsFrame, IsSavedAsPngAndReadsBackUnchanged) {
    WindowsBacking store;
    {
        WindowsCanvas c(nullptr, 1200, 700, testWindowsArtwork(fullArtwork), &store);
        c.begin(1200, 700, logicalWidth, logicalHeight);
        ASSERT_TRUE(c.scene(0));
        c.box({60, 60, 420, 180}, 18, 0xFF3A4048u, 0xFF15181Cu, 0xFF8090A0u);
        c.box({520, 60, 200, 60}, 0, 0xFFE03020u, 0xFFE03020u, 0);
        c.box({520, 140, 64, 31}, 100, 0xFF20C040u, 0xFF20C040u, 0xFFFFFFFFu);
        c.text("THRESHOLD -12.5 dB", {80, 80, 380, 40}, 28, 0xFFFFFFFFu, false, alignLeft);
        c.text("THRESHOLD -12.5 dB", {80, 130, 380, 40}, 28, 0xFFFFFFFFu, true, alignLeft);
        c.text("A much longer read-out than its box", {80, 180, 300, 40}, 28, 0xFFFFD040u, false, alignLeft);
        c.ellipse({780, 60, 160, 160}, 0xFFC0C0C0u, 0xFF404040u, 0xFF000000u);
        c.arc({980, 60, 160, 160}, 135, 270, 0xFF20A0FFu, 10);
        c.line(60, 300, 1540, 300, 0xFFFFFFFFu, 2);
        for (std::uint32_t id = 1; id <= 5; ++id) {
            EXPECT_TRUE(c.image(id, {60.0f + 200.0f * static_cast<float>(id - 1), 360, 120, 120}));
        }
        ASSERT_TRUE(c.layer(7, {60, 560, 600, 120}, 1));
        c.box({0, 0, 1600, 800}, 0, 0xFF102030u, 0xFF304050u, 0);
        c.text("INSIDE A LAYER", {60, 560, 600, 120}, 40, 0xFFFFFFFFu, true, alignCentre);
        c.endLayer();
    }
    const std::filesystem::path file = std::filesystem::current_path() / "windows_frame.png";
    ASSERT_TRUE(writePng(*store.canvasPixels(), file));

    Gdiplus::Bitmap read(file.wstring().c_str());
    ASSERT_EQ(read.GetLastStatus(), Gdiplus::Ok);
    ASSERT_EQ(read.GetWidth(), 1200u);
    ASSERT_EQ(read.GetHeight(), 700u);
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{10, 10}, {300, 100}, {600, 60}, {400, 600}}) {
        Gdiplus::Color colour;
        read.GetPixel(x, y, &colour);
        EXPECT_EQ(colour.GetValue(), store.pixel(x, y)) << x << "," << y;
    }
}

} // namespace
} // namespace norvik::testing
