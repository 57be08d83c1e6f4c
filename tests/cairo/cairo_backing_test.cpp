#include "norvik/cairo/cairo_backing.h"
#include "norvik/cairo/cairo_canvas.h"
#include "test_artwork.h"

#include <gtest/gtest.h>

#include <cmath>

namespace norvik::testing {
namespace {

TEST(CairoBacking, PrepareRebuildsOnlyWhenTheSizeOrArtworkChanges) {
    CairoBacking store;
    store.prepare(1600, 800, nullptr);
    EXPECT_EQ(store.dirtyBounds(), (PixelRect{0, 0, 1600, 800})) << "a new store is dirty all over";
    EXPECT_TRUE(store.selectScene(0));
    EXPECT_TRUE(store.changeLayer(5, 1));
    store.clearDirty();

    store.prepare(1600, 800, nullptr);
    EXPECT_FALSE(store.dirtyValid());
    EXPECT_FALSE(store.selectScene(0));
    EXPECT_FALSE(store.changeLayer(5, 1));

    store.prepare(1601, 800, nullptr);
    EXPECT_EQ(store.dirtyBounds(), (PixelRect{0, 0, 1601, 800}));
    EXPECT_TRUE(store.selectScene(0)) << "no scene is current after a resize";
    EXPECT_TRUE(store.changeLayer(5, 1)) << "layer keys are forgotten on a resize";
    store.clearDirty();

    // Other artwork at the same size recomposes the base image.
    const CairoArtwork* artwork = testCairoArtwork(fullArtwork);
    store.prepare(1601, 800, artwork);
    EXPECT_EQ(store.dirtyBounds(), (PixelRect{0, 0, 1601, 800}));
    EXPECT_EQ(store.pixel(800, 100), testArtwork()[0].top);
    store.prepare(1601, 800, nullptr);
    EXPECT_EQ(store.pixel(800, 100), panelClearColour);
}

TEST(CairoBacking, DirtyRegionAccumulatesRestoresUntilCleared) {
    CairoBacking store;
    store.prepare(400, 200, nullptr);
    store.clearDirty();
    EXPECT_FALSE(store.dirtyValid());

    store.restore({10, 10, 20, 20});
    EXPECT_TRUE(store.dirtyValid());
    EXPECT_EQ(store.dirtyBounds(), (PixelRect{10, 10, 20, 20}));
    store.restore({100, 50, 110, 70});
    EXPECT_EQ(store.dirtyBounds(), (PixelRect{10, 10, 110, 70}));
    // The region is the union of what was restored, not its bounds.
    EXPECT_TRUE(cairo_region_contains_point(store.dirtyRegion(), 15, 15));
    EXPECT_TRUE(cairo_region_contains_point(store.dirtyRegion(), 105, 60));
    EXPECT_FALSE(cairo_region_contains_point(store.dirtyRegion(), 50, 40));

    store.restore({390, 190, 500, 300});  // clipped to the surface
    store.restore({500, 10, 600, 20});    // entirely outside: nothing
    store.restore({30, 30, 20, 40});      // inverted: nothing
    EXPECT_EQ(store.dirtyBounds(), (PixelRect{10, 10, 400, 200}));
    EXPECT_FALSE(cairo_region_contains_point(store.dirtyRegion(), 25, 35));

    store.clearDirty();
    EXPECT_FALSE(store.dirtyValid());
}

TEST(CairoBacking, SceneChangesAndLayersMarkWhatTheyRestore) {
    CairoBacking store;
    {
        CairoCanvas canvas(1600, 800, nullptr, &store);
        canvas.begin(1600, 800, logicalWidth, logicalHeight);
        canvas.scene(0);
        store.clearDirty();
        ASSERT_TRUE(canvas.layer(5, {100.5f, 100.5f, 50, 50}, 1));
        canvas.endLayer();
        EXPECT_EQ(store.dirtyBounds(), (PixelRect{98, 98, 153, 153}));
        store.clearDirty();
        ASSERT_TRUE(canvas.layer(6, {0, 0, 100, 100}, 1));
        canvas.endLayer();
        ASSERT_TRUE(canvas.layer(7, {1550, 750, 100, 100}, 1));
        canvas.endLayer();
        EXPECT_TRUE(cairo_region_contains_point(store.dirtyRegion(), 0, 0));
        EXPECT_TRUE(cairo_region_contains_point(store.dirtyRegion(), 1599, 799));
        EXPECT_EQ(store.dirtyBounds(), (PixelRect{0, 0, 1600, 800}));
        EXPECT_FALSE(cairo_region_contains_point(store.dirtyRegion(), 800, 400));
        EXPECT_FALSE(canvas.layer(5, {100.5f, 100.5f, 50, 50}, 1));
        store.clearDirty();
        EXPECT_TRUE(canvas.scene(1));
    }
    EXPECT_EQ(store.dirtyBounds(), (PixelRect{0, 0, 1600, 800}));
}

TEST(CairoBacking, SurfacesBelowTwoPixelsBecomeOnePixel) {
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{0, 0}, {-5, 1}, {1, -100}}) {
        CairoBacking store;
        CairoCanvas canvas(w, h, testCairoArtwork(fullArtwork), &store);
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

TEST(CairoBacking, ImagesAreScaledOncePerIdAndDeviceSize) {
    const CairoArtwork* artwork = testCairoArtwork(fullArtwork);
    CairoBacking store;
    {
        CairoCanvas canvas(1600, 800, artwork, &store);
        canvas.begin(1600, 800, logicalWidth, logicalHeight);
        EXPECT_TRUE(canvas.image(1, {0, 0, 102, 102}));
        EXPECT_TRUE(canvas.image(1, {500, 300, 102, 102}));
        EXPECT_TRUE(canvas.image(1, {500, 300, 102.2f, 101.8f}));  // rounds to the same pixels
        EXPECT_EQ(store.cachedImageCount(), 1u);
        EXPECT_TRUE(canvas.image(1, {0, 0, 51, 51}));
        EXPECT_TRUE(canvas.image(2, {0, 0, 51, 51}));
        EXPECT_EQ(store.cachedImageCount(), 3u);
    }
    {
        CairoCanvas sameSize(1600, 800, artwork, &store);
        EXPECT_EQ(store.cachedImageCount(), 3u);
    }
    CairoCanvas resized(1200, 800, artwork, &store);
    EXPECT_EQ(store.cachedImageCount(), 0u);
}

TEST(CairoBacking, FontsAreSharedBySizesThatRoundAlike) {
    CairoBacking store;
    store.prepare(1600, 800, nullptr);
    const PangoFontDescription* regular = store.font(14.0f, false);
    ASSERT_NE(regular, nullptr);
    EXPECT_EQ(store.font(14.001f, false), regular);
    EXPECT_NE(store.font(14.1f, false), regular);
    EXPECT_NE(store.font(14.0f, true), regular);
    EXPECT_EQ(pango_font_description_get_weight(store.font(14.0f, true)), PANGO_WEIGHT_BOLD);
    EXPECT_TRUE(pango_font_description_get_size_is_absolute(regular));
    EXPECT_EQ(pango_font_description_get_size(regular), 14 * PANGO_SCALE);

    for (const float bad : {0.0f, -3.0f, 0.001f, NAN, INFINITY, 1.0e30f}) {
        EXPECT_EQ(store.font(bad, false), nullptr) << bad;
    }
}

TEST(CairoBacking, WritesTheSurfaceAsPng) {
    TempFolder folder;
    CairoBacking store;
    {
        CairoCanvas canvas(320, 160, nullptr, &store);
        canvas.begin(320, 160, logicalWidth, logicalHeight);
        canvas.scene(0);
        canvas.box({0, 0, 800, 800}, 0, 0xFF20C040u, 0xFF20C040u, 0);
    }
    const std::filesystem::path file = folder.path() / "frame.png";
    ASSERT_TRUE(store.writePng(file));

    CairoSurface read(cairo_image_surface_create_from_png(file.string().c_str()));
    ASSERT_EQ(cairo_surface_status(read.get()), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(read.get()), 320);
    EXPECT_EQ(cairo_image_surface_get_height(read.get()), 160);
    const auto* pixels = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(read.get()));
    const int stride = cairo_image_surface_get_stride(read.get()) / 4;
    EXPECT_EQ(pixels[80 * stride + 80], 0xFF20C040u);
    EXPECT_EQ(pixels[80 * stride + 240], panelClearColour);

    EXPECT_FALSE(store.writePng(folder.path() / "missing" / "frame.png"));
    EXPECT_FALSE(CairoBacking().writePng(folder.path() / "empty.png")) << "nothing prepared, nothing to write";
}

} // namespace
} // namespace norvik::testing
