#pragma once

// The drawing contract every canvas backend honours, as one value-parameterised
// GoogleTest suite. A backend joins by implementing CanvasBackend and instantiating
// the suite in its own test program:
//
//   INSTANTIATE_TEST_SUITE_P(Cairo, CanvasContract, ::testing::Values(&makeCairoBackend));
//
// and by compiling canvas_contract.cpp into that program.

#include "norvik/editor/canvas.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>

namespace norvik::testing {

// One image of the test artwork: native size, top half in one opaque colour and
// bottom half in another.
struct TestImage {
    std::uint32_t id;
    int width;
    int height;
    std::uint32_t top;
    std::uint32_t bottom;
};

// The six test images, ids 0 (background) to 5, at their native panel sizes.
const std::array<TestImage, 6>& testArtwork();

// A set of test images: bit n set means image id n is present.
using ArtworkSet = std::uint32_t;
inline constexpr ArtworkSet noArtwork = 0;
inline constexpr ArtworkSet fullArtwork = 0x3F;

// What the suite needs from a backend.
class CanvasBackend {
public:
    virtual ~CanvasBackend() = default;
    // Drops the backing store and any open frame; the next frame starts on a new,
    // empty store with the given test images as its artwork.
    virtual void reset(ArtworkSet images) = 0;
    // Ends the open frame, if any, and starts a canvas of width x height device
    // pixels on the same backing store, with begin() already called.
    virtual Canvas& frame(int width, int height) = 0;
    // A surface pixel as 0xAARRGGBB, including what the open frame drew so far.
    virtual std::uint32_t pixel(int x, int y) = 0;
};

using CanvasBackendFactory = std::unique_ptr<CanvasBackend> (*)();

class CanvasContract : public ::testing::TestWithParam<CanvasBackendFactory> {
protected:
    void SetUp() override;

    // A new store with the given artwork, then a frame at the given size.
    Canvas& fresh(ArtworkSet images = noArtwork, int width = 1600, int height = 800);
    Canvas& frame(int width = 1600, int height = 800) { return backend_->frame(width, height); }
    std::uint32_t pixel(int x, int y) { return backend_->pixel(x, y); }

    // Every channel within tolerance of expected. Probes sit at least one pixel inside or
    // outside anti-aliased edges, so they hold for any pixel-centre convention.
    ::testing::AssertionResult pixelIs(int x, int y, std::uint32_t expected, int tolerance = 4);
    // A 1-unit stroke of colour drawn over the colour `over` runs through (x, y): one
    // pixel of the 3 x 3 neighbourhood is at least 40 % covered by it. Backends may
    // centre pixels on integer or on half coordinates; this holds for both.
    ::testing::AssertionResult shows(int x, int y, std::uint32_t colour, std::uint32_t over = panelClearColour);
    // Differs clearly from the cleared panel colour.
    bool inked(int x, int y);

    // Bounds and amount of ink in a device rectangle (right and bottom exclusive).
    struct Ink {
        int left = 1 << 30;
        int top = 1 << 30;
        int right = -1;
        int bottom = -1;
        int count = 0;
    };
    Ink inkIn(int x0, int y0, int x1, int y1);

    std::unique_ptr<CanvasBackend> backend_;
};

} // namespace norvik::testing
