#include "norvik/windows/windows_artwork.h"
#include "norvik/windows/windows_canvas.h"
#include "windows_test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace norvik::testing {
namespace {

std::uint32_t colourAt(Gdiplus::Bitmap& bitmap, int x, int y) {
    Gdiplus::Color colour;
    bitmap.GetPixel(x, y, &colour);
    return colour.GetValue();
}

TEST(WindowsArtwork, LoadsTheSixResourcesAsPremultipliedBitmapsOfTheirNativeSize) {
    const WindowsArtwork artwork(GetModuleHandleW(nullptr));
    EXPECT_TRUE(artwork.complete());
    for (const TestImage& image : testArtwork()) {
        SCOPED_TRACE(image.id);
        Gdiplus::Bitmap* bitmap = artwork.slot(image.id);
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(bitmap->GetWidth(), static_cast<UINT>(image.width));
        EXPECT_EQ(bitmap->GetHeight(), static_cast<UINT>(image.height));
        EXPECT_EQ(bitmap->GetPixelFormat(), PixelFormat32bppPARGB);
        EXPECT_EQ(colourAt(*bitmap, image.width / 2, 0), image.top);
        EXPECT_EQ(colourAt(*bitmap, image.width - 1, image.height / 2 - 1), image.top);
        EXPECT_EQ(colourAt(*bitmap, 0, image.height / 2), image.bottom);
        EXPECT_EQ(colourAt(*bitmap, image.width / 2, image.height - 1), image.bottom);
    }
    for (std::uint32_t id = WindowsArtwork::imageCount; id < 20; ++id) EXPECT_FALSE(artwork.has(id)) << id;
}

TEST(WindowsArtwork, AModuleWithoutTheResourcesLeavesEverySlotEmpty) {
    const WindowsArtwork artwork(GetModuleHandleW(L"kernel32.dll"));
    EXPECT_FALSE(artwork.complete());
    for (std::uint32_t id = 0; id < imageSlots; ++id) EXPECT_FALSE(artwork.has(id)) << id;

    WindowsCanvas canvas(nullptr, 1600, 800, &artwork);
    canvas.begin(1600, 800, logicalWidth, logicalHeight);
    for (std::uint32_t id = 0; id < WindowsArtwork::imageCount; ++id) {
        EXPECT_FALSE(canvas.image(id, {100, 100, 100, 100})) << id;
    }
}

TEST(WindowsArtwork, DecodingKeepsTranslucentPixelsPremultiplied) {
    // 0x80FF4000 at half opacity is stored as 0x80802000.
    Gdiplus::Bitmap source(4, 2, PixelFormat32bppARGB);
    for (int x = 0; x < 4; ++x) {
        source.SetPixel(x, 0, Gdiplus::Color(0x80FF4000u));
        source.SetPixel(x, 1, Gdiplus::Color(0x00000000u));
    }
    const std::vector<std::byte> png = encodePng(source);
    ASSERT_FALSE(png.empty());

    WindowsArtwork artwork;
    ASSERT_TRUE(artwork.load(4, png.data(), png.size()));
    Gdiplus::Bitmap& decoded = *artwork.slot(4);
    ASSERT_EQ(decoded.GetPixelFormat(), PixelFormat32bppPARGB);
    const std::uint32_t raw = rawPixel(decoded, 1, 0);
    EXPECT_EQ(raw >> 24, 0x80u);
    EXPECT_NEAR(static_cast<int>((raw >> 16) & 0xFFu), 0x80, 1);
    EXPECT_NEAR(static_cast<int>((raw >> 8) & 0xFFu), 0x20, 1);
    EXPECT_EQ(raw & 0xFFu, 0u);
    EXPECT_EQ(rawPixel(decoded, 1, 1), 0u);
}

TEST(WindowsArtwork, BadDataOrSlotsLoadNothingAndEmptyTheSlot) {
    const std::span<const std::byte> knob = testResource(1);
    const std::vector<std::byte> garbage(200, std::byte{0x5A});
    std::vector<std::byte> truncated(knob.begin(), knob.begin() + knob.size() / 3);
    struct Case {
        const char* name;
        std::uint32_t id;
        const void* data;
        std::size_t size;
    };
    const std::vector<Case> cases = {
        {"not an image", 1, garbage.data(), garbage.size()},
        {"truncated PNG", 1, truncated.data(), truncated.size()},
        {"no bytes", 1, knob.data(), 0},
        {"null data", 1, nullptr, 100},
        {"slot 16", 16, knob.data(), knob.size()},
        {"huge slot", 0xFFFFFFFFu, knob.data(), knob.size()},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        WindowsArtwork artwork;
        ASSERT_TRUE(artwork.load(1, knob.data(), knob.size()));
        EXPECT_FALSE(artwork.load(k.id, k.data, k.size));
        EXPECT_EQ(artwork.has(1), k.id != 1) << "a failed load leaves its slot empty, other slots unchanged";
        EXPECT_EQ(artwork.slot(k.id), nullptr);
    }
}

} // namespace
} // namespace norvik::testing
