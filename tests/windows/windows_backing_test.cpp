#include "norvik/windows/windows_backing.h"
#include "norvik/windows/windows_canvas.h"
#include "windows_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace norvik::testing {
namespace {

bool sameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

::testing::AssertionResult boundsAre(const WindowsBacking& store, RECT expected) {
    const RECT b = store.dirtyBounds();
    if (store.dirtyValid() && sameRect(b, expected)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "dirty " << store.dirtyValid() << " bounds (" << b.left << ", " << b.top
                                         << ")-(" << b.right << ", " << b.bottom << ")";
}

bool dirtyAt(const WindowsBacking& store, int x, int y) { return PtInRegion(store.dirtyRegion(), x, y) != FALSE; }

TEST(WindowsBacking, PrepareRebuildsOnlyWhenTheSizeOrArtworkChanges) {
    WindowsBacking store;
    EXPECT_EQ(store.canvasPixels(), nullptr);
    store.prepare(1600, 800, nullptr);
    ASSERT_NE(store.canvasPixels(), nullptr);
    EXPECT_TRUE(boundsAre(store, {0, 0, 1600, 800})) << "a new store is dirty all over";
    EXPECT_TRUE(store.selectScene(0));
    EXPECT_TRUE(store.changeLayer(5, 1));
    store.clearDirty();

    WindowsPixels* pixels = store.canvasPixels();
    store.prepare(1600, 800, nullptr);
    EXPECT_EQ(store.canvasPixels(), pixels);
    EXPECT_FALSE(store.dirtyValid());
    EXPECT_FALSE(store.selectScene(0));
    EXPECT_FALSE(store.changeLayer(5, 1));

    store.prepare(1601, 800, nullptr);
    EXPECT_EQ(store.canvasPixels()->width(), 1601);
    EXPECT_TRUE(boundsAre(store, {0, 0, 1601, 800}));
    EXPECT_TRUE(store.selectScene(0)) << "no scene is current after a resize";
    EXPECT_TRUE(store.changeLayer(5, 1)) << "layer keys are forgotten on a resize";
    store.clearDirty();

    // Other artwork at the same size recomposes the base image.
    store.prepare(1601, 800, testWindowsArtwork(fullArtwork));
    EXPECT_TRUE(boundsAre(store, {0, 0, 1601, 800}));
    EXPECT_EQ(store.pixel(800, 100), testArtwork()[0].top);
    store.prepare(1601, 800, nullptr);
    EXPECT_EQ(store.pixel(800, 100), panelClearColour);
    store.prepare(1601, 800, testWindowsArtwork(fullArtwork & ~(1u << 3)));
    EXPECT_EQ(store.pixel(800, 100), testArtwork()[0].top);
}

TEST(WindowsBacking, DirtyRegionAccumulatesRestoresUntilCleared) {
    WindowsBacking store;
    store.prepare(400, 200, nullptr);
    store.clearDirty();
    EXPECT_FALSE(store.dirtyValid());
    EXPECT_FALSE(dirtyAt(store, 0, 0));

    store.restore({10, 10, 20, 20});
    EXPECT_TRUE(boundsAre(store, {10, 10, 20, 20}));
    store.restore({100, 50, 110, 70});
    EXPECT_TRUE(boundsAre(store, {10, 10, 110, 70}));
    // The region is the union of what was restored, not its bounds.
    EXPECT_TRUE(dirtyAt(store, 15, 15));
    EXPECT_TRUE(dirtyAt(store, 105, 60));
    EXPECT_FALSE(dirtyAt(store, 50, 40));

    store.restore({390, 190, 500, 300});  // clipped to the surface
    store.restore({500, 10, 600, 20});    // entirely outside: nothing
    store.restore({30, 30, 20, 40});      // inverted: nothing
    EXPECT_TRUE(boundsAre(store, {10, 10, 400, 200}));
    EXPECT_FALSE(dirtyAt(store, 25, 35));

    store.clearDirty();
    EXPECT_FALSE(store.dirtyValid());
    EXPECT_FALSE(dirtyAt(store, 15, 15));
}

TEST(WindowsBacking, SceneChangesAndLayersMarkWhatTheyRestore) {
    WindowsBacking store;
    {
        WindowsCanvas canvas(nullptr, 1600, 800, nullptr, &store);
        canvas.begin(1600, 800, logicalWidth, logicalHeight);
        canvas.scene(0);
        store.clearDirty();
        ASSERT_TRUE(canvas.layer(5, {100.5f, 100.5f, 50, 50}, 1));
        canvas.endLayer();
        EXPECT_TRUE(boundsAre(store, {98, 98, 153, 153}));
        store.clearDirty();
        ASSERT_TRUE(canvas.layer(6, {0, 0, 100, 100}, 1));
        canvas.endLayer();
        ASSERT_TRUE(canvas.layer(7, {1550, 750, 100, 100}, 1));
        canvas.endLayer();
        EXPECT_TRUE(dirtyAt(store, 0, 0));
        EXPECT_TRUE(dirtyAt(store, 1599, 799));
        EXPECT_TRUE(boundsAre(store, {0, 0, 1600, 800}));
        EXPECT_FALSE(dirtyAt(store, 800, 400));
        EXPECT_FALSE(canvas.layer(5, {100.5f, 100.5f, 50, 50}, 1));
        store.clearDirty();
        EXPECT_TRUE(canvas.scene(1));
    }
    EXPECT_TRUE(boundsAre(store, {0, 0, 1600, 800}));
}

TEST(WindowsBacking, SurfacesBelowTwoPixelsBecomeOnePixel) {
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{0, 0}, {-5, 1}, {1, -100}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        WindowsBacking store;
        WindowsCanvas canvas(nullptr, w, h, testWindowsArtwork(fullArtwork), &store);
        canvas.begin(w, h, logicalWidth, logicalHeight);
        EXPECT_EQ(store.width(), 1);
        EXPECT_EQ(store.height(), 1);
        EXPECT_FLOAT_EQ(store.mapping().scale, 1.0f / 1600.0f);
        EXPECT_TRUE(canvas.scene(0));
        EXPECT_TRUE(canvas.image(1, {0, 0, 102, 102}));
        canvas.text("NORVIK", {0, 0, 1600, 800}, 20, 0xFFFFFFFF, false, alignLeft);
        EXPECT_EQ(store.pixel(0, 0) >> 24, 0xFFu);
    }
}

TEST(WindowsBacking, ImagesAreScaledOncePerIdAndDeviceSize) {
    const WindowsArtwork* artwork = testWindowsArtwork(fullArtwork);
    WindowsBacking store;
    {
        WindowsCanvas canvas(nullptr, 1600, 800, artwork, &store);
        canvas.begin(1600, 800, logicalWidth, logicalHeight);
        EXPECT_TRUE(canvas.image(1, {0, 0, 102, 102}));
        EXPECT_TRUE(canvas.image(1, {500, 300, 102, 102}));
        EXPECT_TRUE(canvas.image(1, {500, 300, 102.2f, 101.8f}));  // rounds to the same pixels
        EXPECT_EQ(store.cachedImageCount(), 1u);
        EXPECT_TRUE(canvas.image(1, {0, 0, 51, 51}));
        EXPECT_TRUE(canvas.image(2, {0, 0, 51, 51}));
        EXPECT_EQ(store.cachedImageCount(), 3u);
        EXPECT_EQ(store.image(2, 51, 51, artwork), store.image(2, 51, 51, artwork));
        EXPECT_EQ(store.cachedImageCount(), 3u);
    }
    {
        WindowsCanvas sameSize(nullptr, 1600, 800, artwork, &store);
        EXPECT_EQ(store.cachedImageCount(), 3u);
    }
    WindowsCanvas resized(nullptr, 1200, 800, artwork, &store);
    EXPECT_EQ(store.cachedImageCount(), 0u);

    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{0, 10}, {10, -1}, {WindowsBacking::maximumImageSide + 1, 10}}) {
        EXPECT_EQ(store.image(1, w, h, artwork), nullptr) << w << "x" << h;
    }
    EXPECT_EQ(store.image(16, 10, 10, artwork), nullptr);
    EXPECT_EQ(store.image(1, 10, 10, nullptr), nullptr);
    EXPECT_EQ(store.cachedImageCount(), 0u);
}

TEST(WindowsBacking, PreScaledImagesFillTheirWholeSizeWithoutDarkenedEdges) {
    const WindowsArtwork* artwork = testWindowsArtwork(fullArtwork);
    const TestImage& knob = testArtwork()[1];
    WindowsBacking store;
    store.prepare(100, 100, artwork);
    Gdiplus::Bitmap* scaled = store.image(1, 37, 61, artwork);
    ASSERT_NE(scaled, nullptr);
    EXPECT_EQ(scaled->GetWidth(), 37u);
    EXPECT_EQ(scaled->GetHeight(), 61u);
    EXPECT_EQ(scaled->GetPixelFormat(), PixelFormat32bppPARGB);
    for (const auto& [x, y, colour] : std::vector<std::tuple<int, int, std::uint32_t>>{
             {0, 0, knob.top}, {36, 0, knob.top}, {18, 10, knob.top}, {0, 60, knob.bottom}, {36, 60, knob.bottom}}) {
        Gdiplus::Color c;
        scaled->GetPixel(x, y, &c);
        EXPECT_EQ(c.GetAlpha(), 0xFF) << x << "," << y;
        EXPECT_NEAR(c.GetRed(), (colour >> 16) & 0xFF, 4) << x << "," << y;
        EXPECT_NEAR(c.GetBlue(), colour & 0xFF, 4) << x << "," << y;
    }
}

TEST(WindowsBacking, FontsAreSharedBySizesThatRoundAlikeAndOutliveResizes) {
    WindowsBacking store;
    store.prepare(1600, 800, nullptr);
    Gdiplus::Font* regular = store.font(14.0f, false);
    ASSERT_NE(regular, nullptr);
    EXPECT_EQ(store.font(14.001f, false), regular);
    EXPECT_NE(store.font(14.1f, false), regular);
    Gdiplus::Font* bold = store.font(14.0f, true);
    ASSERT_NE(bold, nullptr);
    EXPECT_NE(bold, regular);
    EXPECT_EQ(bold->GetStyle() & Gdiplus::FontStyleBold, Gdiplus::FontStyleBold);
    EXPECT_EQ(regular->GetStyle() & Gdiplus::FontStyleBold, 0);
    EXPECT_EQ(regular->GetUnit(), Gdiplus::UnitPixel);
    EXPECT_FLOAT_EQ(regular->GetSize(), 14.0f);
    // An entry is made at its rounded size, whichever size asked first.
    EXPECT_FLOAT_EQ(store.font(20.003f, false)->GetSize(), 20.0f);
    EXPECT_EQ(store.cachedFontCount(), 4u);

    // Fonts are in logical units, so a new device size keeps them.
    store.prepare(800, 400, nullptr);
    EXPECT_EQ(store.font(14.0f, false), regular);
    EXPECT_EQ(store.cachedFontCount(), 4u);

    for (const float bad : {0.0f, -3.0f, 0.001f, NAN, INFINITY, -INFINITY, 1.0e30f}) {
        EXPECT_EQ(store.font(bad, false), nullptr) << bad;
    }
    EXPECT_EQ(store.cachedFontCount(), 4u);
}

TEST(WindowsBacking, ACanvasWithATargetCopiesTheFinishedFrameOntoIt) {
    WindowsPixels target(160, 80);
    ASSERT_TRUE(target.valid());
    target.graphics()->Clear(Gdiplus::Color(0xFFFFFFFFu));
    target.flush();
    {
        WindowsCanvas canvas(target.dc(), 160, 80, nullptr);
        canvas.begin(160, 80, logicalWidth, logicalHeight);
        canvas.scene(0);
        canvas.box({0, 0, 800, 800}, 0, 0xFF20C040u, 0xFF20C040u, 0);
        EXPECT_EQ(target.pixel(40, 40), 0xFFFFFFFFu) << "nothing reaches the target before the frame ends";
        EXPECT_EQ(canvas.backing().pixel(40, 40), 0xFF20C040u);
        EXPECT_TRUE(canvas.scene(1)) << "a private store starts without a scene";
        canvas.box({0, 0, 800, 800}, 0, 0xFF20C040u, 0xFF20C040u, 0);
    }
    EXPECT_EQ(target.pixel(40, 40), 0xFF20C040u);
    EXPECT_EQ(target.pixel(120, 40), panelClearColour);
}

} // namespace
} // namespace norvik::testing
