#include "norvik/cairo/cairo_artwork.h"
#include "test_artwork.h"

#include <gtest/gtest.h>

#include <fstream>

namespace norvik::testing {
namespace {

TEST(CairoArtwork, LoadsTheSixImagesByName) {
    TempFolder folder;
    writeTestArtwork(folder.path(), fullArtwork);
    const CairoArtwork artwork(folder.path());
    EXPECT_TRUE(artwork.complete());
    for (const TestImage& image : testArtwork()) {
        ASSERT_TRUE(artwork.has(image.id)) << image.id;
        EXPECT_EQ(cairo_image_surface_get_width(artwork.slot(image.id)), image.width);
        EXPECT_EQ(cairo_image_surface_get_height(artwork.slot(image.id)), image.height);
    }
    for (const std::uint32_t id : {6u, 15u, 16u, 0xFFFFFFFFu}) {
        EXPECT_FALSE(artwork.has(id)) << id;
        EXPECT_EQ(artwork.slot(id), nullptr) << id;
    }
    EXPECT_STREQ(CairoArtwork::fileName(0), "panel-background.png");
    EXPECT_STREQ(CairoArtwork::fileName(3), "release-fader-cap.png");
    EXPECT_STREQ(CairoArtwork::fileName(6), "");
}

TEST(CairoArtwork, MissingOrBrokenFilesLeaveTheirSlotsEmpty) {
    TempFolder folder;
    writeTestArtwork(folder.path(), fullArtwork & ~(1u << 2));  // no threshold fader cap
    std::ofstream(folder.path() / CairoArtwork::fileName(4), std::ios::binary | std::ios::trunc) << "not a PNG";
    std::ofstream(folder.path() / CairoArtwork::fileName(5), std::ios::binary | std::ios::trunc) << "\x89PNG\r\n\x1a\n";

    const CairoArtwork artwork(folder.path());
    EXPECT_FALSE(artwork.complete());
    EXPECT_TRUE(artwork.has(0));
    EXPECT_TRUE(artwork.has(1));
    EXPECT_FALSE(artwork.has(2));
    EXPECT_TRUE(artwork.has(3));
    EXPECT_FALSE(artwork.has(4));
    EXPECT_FALSE(artwork.has(5));

    const CairoArtwork nowhere(folder.path() / "does-not-exist");
    for (std::uint32_t id = 0; id < imageSlots; ++id) EXPECT_FALSE(nowhere.has(id));
}

} // namespace
} // namespace norvik::testing
