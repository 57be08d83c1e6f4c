#include "artwork/artwork_images.h"

#include "norvik/cairo/cairo_artwork.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

namespace norvik::artwork {
namespace {

struct Expected {
    std::uint32_t id;
    int width;
    int height;
};

// The fixed sizes of the panel layout: background, knob, the two fader caps, the
// display plate and the power button.
constexpr Expected fixedSizes[] = {
    {0, 1774, 887}, {1, 102, 102}, {2, 70, 106}, {3, 67, 104}, {4, 185, 48}, {5, 51, 51},
};

// Alpha of one pixel of an ARGB32 image surface.
std::uint32_t alphaAt(cairo_surface_t* s, int x, int y) {
    cairo_surface_flush(s);
    const unsigned char* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
    return reinterpret_cast<const std::uint32_t*>(row)[x] >> 24;
}

TEST(ArtworkMaker, RendersEveryImageAtItsFixedSize) {
    for (const Expected& e : fixedSizes) {
        const CairoSurface image = renderImage(e.id);
        ASSERT_NE(image, nullptr) << e.id;
        EXPECT_EQ(cairo_image_surface_get_width(image.get()), e.width) << e.id;
        EXPECT_EQ(cairo_image_surface_get_height(image.get()), e.height) << e.id;
    }
    EXPECT_EQ(renderImage(6), nullptr);
}

// The committed files are what the generator writes: same names, same sizes.
TEST(ArtworkMaker, CommittedImagesHaveTheFixedSizes) {
    const CairoArtwork committed{std::filesystem::path(NORVIK_RESOURCE_DIR)};
    ASSERT_TRUE(committed.complete());
    for (const Expected& e : fixedSizes) {
        EXPECT_EQ(cairo_image_surface_get_width(committed.slot(e.id)), e.width) << e.id;
        EXPECT_EQ(cairo_image_surface_get_height(committed.slot(e.id)), e.height) << e.id;
    }
}

// The background covers the whole panel; the knob, caps and power button are shaped
// pictures whose corners must stay transparent over the plates they sit on.
TEST(ArtworkMaker, BackgroundIsOpaqueAndShapedPartsHaveTransparentCorners) {
    const CairoSurface background = renderImage(0);
    for (const auto& [x, y] : {std::pair{0, 0}, {1773, 886}, {900, 450}, {1773, 0}}) {
        EXPECT_EQ(alphaAt(background.get(), x, y), 0xffu) << x << "," << y;
    }
    const CairoSurface knob = renderImage(1);
    EXPECT_EQ(alphaAt(knob.get(), 0, 0), 0u);
    EXPECT_EQ(alphaAt(knob.get(), 101, 0), 0u);
    EXPECT_EQ(alphaAt(knob.get(), 50, 48), 0xffu);  // the pointer's centre
    const CairoSurface cap = renderImage(2);
    EXPECT_EQ(alphaAt(cap.get(), 0, 0), 0u);
    EXPECT_EQ(alphaAt(cap.get(), 35, 53), 0xffu);  // the index line at the fader position
}

TEST(ArtworkMaker, WritesTheFilesTheArtworkLoaderReads) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "norvik-artwork-maker-test";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::string error;
    ASSERT_TRUE(writeImages(folder, error)) << error;
    EXPECT_TRUE(CairoArtwork(folder).complete());

    std::filesystem::remove_all(folder);
    EXPECT_FALSE(writeImages(folder, error));
    EXPECT_NE(error.find(CairoArtwork::fileName(0)), std::string::npos) << error;
}

} // namespace
} // namespace norvik::artwork
