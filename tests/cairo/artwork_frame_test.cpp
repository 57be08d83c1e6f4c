// The whole editor frame over the committed panel artwork, compared with the bare
// background and with the procedural panel. At 1774 x 887 device pixels one artwork
// pixel is one device pixel, so artwork coordinates address pixels directly.

#include "norvik/cairo/cairo_artwork.h"
#include "norvik/cairo/cairo_canvas.h"
#include "norvik/editor/surface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace norvik::testing {
namespace {

constexpr int fullWidth = artworkWidth;
constexpr int fullHeight = artworkHeight;

const CairoArtwork& committedArtwork() {
    static const CairoArtwork artwork{std::filesystem::path(NORVIK_RESOURCE_DIR)};
    return artwork;
}

// One pixel of an image surface as 0xAARRGGBB (opaque images only).
std::uint32_t imagePixel(cairo_surface_t* s, int x, int y) {
    cairo_surface_flush(s);
    const unsigned char* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
    return reinterpret_cast<const std::uint32_t*>(row)[x];
}

bool near(std::uint32_t a, std::uint32_t b, int tolerance) {
    for (int shift = 0; shift < 32; shift += 8) {
        if (std::abs(static_cast<int>((a >> shift) & 0xffu) - static_cast<int>((b >> shift) & 0xffu)) > tolerance) {
            return false;
        }
    }
    return true;
}

int brightness(std::uint32_t p) { return static_cast<int>(((p >> 16) & 0xffu) + ((p >> 8) & 0xffu) + (p & 0xffu)) / 3; }

void draw(const Surface& s, CairoBacking& backing, const CairoArtwork* artwork, int width = fullWidth,
          int height = fullHeight) {
    CairoCanvas canvas(width, height, artwork, &backing);
    s.draw(canvas, width, height);
}

// Pixel data of two backings of the same size are equal.
bool samePixels(const CairoBacking& a, const CairoBacking& b) {
    cairo_surface_flush(a.surface());
    cairo_surface_flush(b.surface());
    const int stride = cairo_image_surface_get_stride(a.surface());
    const int height = cairo_image_surface_get_height(a.surface());
    return stride == cairo_image_surface_get_stride(b.surface()) &&
           height == cairo_image_surface_get_height(b.surface()) &&
           std::memcmp(cairo_image_surface_get_data(a.surface()), cairo_image_surface_get_data(b.surface()),
                       static_cast<std::size_t>(stride) * static_cast<std::size_t>(height)) == 0;
}

Surface silentPanel() { return Surface{}; }

Surface loudPanel() {
    Surface s;
    s.meterLevel = {1.0, 1.0, 48.0, 1.0, 1.0};
    s.meterPeak = {1.0, 1.0, 0.0, 1.0, 1.0};
    s.legacyValues[6] = 0.0;  // the ceiling at -30 dB, beside the lit output meter
    return s;
}

TEST(ArtworkFrame, CommittedArtworkIsCompleteAndSelectsTheArtworkPanel) {
    ASSERT_TRUE(committedArtwork().complete());
    CairoBacking withArt;
    draw(silentPanel(), withArt, &committedArtwork());
    CairoBacking procedural;
    draw(silentPanel(), procedural, nullptr);

    // Away from every layer (a plate's face, the title block, a rail) the frame is the
    // background picture itself; the procedural panel paints something else there.
    cairo_surface_t* background = committedArtwork().slot(0);
    for (const auto& [x, y] : {std::pair{330, 200}, {1000, 50}, {1660, 400}, {1380, 760}}) {
        EXPECT_TRUE(near(withArt.pixel(x, y), imagePixel(background, x, y), 1)) << x << "," << y;
        EXPECT_FALSE(near(procedural.pixel(x, y), imagePixel(background, x, y), 6)) << x << "," << y;
    }
}

// Every segment a meter layer can light sits on a dark, unlit segment of the artwork's
// well and turns bright when lit; the gaps between segments stay dark either way.
TEST(ArtworkFrame, LitSegmentsLandOnTheUnlitSegmentsOfTheWells) {
    CairoBacking silent;
    draw(silentPanel(), silent, &committedArtwork());
    CairoBacking loud;
    draw(loudPanel(), loud, &committedArtwork());

    struct Column {
        float x;
        float height;
        bool attenuation;
    };
    const Column columns[] = {{113, 439, false}, {188, 439, false}, {812, 487, true},
                              {874, 487, true},  {1534, 439, false}, {1606, 439, false}};
    for (const Column& c : columns) {
        const float pitch = c.height / 48.0f;
        for (int i = 0; i < 48; i += 47) {
            const float top = c.attenuation ? 253.0f + i * pitch : 253.0f + c.height - (i + 1) * pitch;
            const int x = static_cast<int>(c.x + 12.0f);
            const int y = static_cast<int>(top + 2.5f);
            const int gap = static_cast<int>(top + (c.attenuation ? 5.0f + (pitch - 5.0f) / 2.0f : -(pitch - 5.0f) / 2.0f));
            EXPECT_LT(brightness(silent.pixel(x, y)), 70) << c.x << " segment " << i;
            EXPECT_GT(brightness(silent.pixel(x, y)), brightness(silent.pixel(x, gap))) << c.x << " segment " << i;
            EXPECT_TRUE(near(loud.pixel(x, y), 0xfff5faffu, 8) || near(loud.pixel(x, y), 0xffd4efffu, 8))
                << c.x << " segment " << i << std::hex << " " << loud.pixel(x, y);
            EXPECT_LT(brightness(loud.pixel(x, gap)), 110) << c.x << " gap above segment " << i;
        }
    }
}

// A layer repainted with quieter content restores the artwork under it: after a loud
// frame and a silent one on the same backing, the pixels equal a fresh silent frame.
// The restore takes a margin of device pixels around the layer, widest in artwork
// pixels in the smallest window, and must not reach a neighbouring layer's content.
TEST(ArtworkFrame, LayerRepaintRestoresTheArtworkPixels) {
    for (const auto& [width, height] : {std::pair{fullWidth, fullHeight}, {1200, 600}}) {
        SCOPED_TRACE(width);
        CairoBacking reused;
        draw(loudPanel(), reused, &committedArtwork(), width, height);
        reused.clearDirty();
        draw(silentPanel(), reused, &committedArtwork(), width, height);
        EXPECT_TRUE(reused.dirtyValid());  // only the meter and ceiling layers changed

        CairoBacking fresh;
        draw(silentPanel(), fresh, &committedArtwork(), width, height);
        EXPECT_TRUE(samePixels(reused, fresh));
    }
}

// The artwork is stretched onto the letterboxed panel: at twice the height of the
// panel's shape the bars above and below show the cleared colour.
TEST(ArtworkFrame, LetterboxedFrameKeepsTheArtworkInsideThePanel) {
    CairoBacking tall;
    {
        CairoCanvas canvas(800, 800, &committedArtwork(), &tall);
        silentPanel().draw(canvas, 800, 800);
    }
    EXPECT_EQ(tall.pixel(400, 10), panelClearColour);
    EXPECT_EQ(tall.pixel(400, 790), panelClearColour);
    EXPECT_NE(tall.pixel(400, 400), panelClearColour);
}

} // namespace
} // namespace norvik::testing
