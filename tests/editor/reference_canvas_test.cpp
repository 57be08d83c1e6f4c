#include "norvik/editor/canvas.h"
#include "support/recording_canvas.h"

#include <gtest/gtest.h>

namespace {

using norvik::Rect;
using norvik::testing::RecordingCanvas;

TEST(ReferenceCanvas, ScalesGeometryAndPassesEverythingElse) {
    RecordingCanvas target;
    target.images = {1};
    norvik::ReferenceCanvas ref(target);
    const float k = 0.90191656f;
    ref.begin(1774, 887, 1600, 800);
    ref.box({100, 200, 300, 400}, 10, 0xFF000001, 0xFF000002, 0x00000000);
    ref.line(10, 20, 30, 40, 0xFF112233, 2);
    ref.text("GAIN", {1, 2, 3, 4}, 20, 0xFFFFFFFF, true, 2);
    ref.ellipse({0, 0, 10, 10}, 1, 2, 3);
    ref.arc({0, 0, 100, 100}, -225, 270, 0xFF00FF00, 4);
    EXPECT_TRUE(ref.image(1, {0, 0, 102, 102}));
    EXPECT_FALSE(ref.image(2, {0, 0, 70, 106}));
    EXPECT_TRUE(ref.scene(0));
    EXPECT_TRUE(ref.layer(7, {10, 10, 20, 20}, 42));
    ref.endLayer();
    EXPECT_FALSE(ref.layer(7, {10, 10, 20, 20}, 42));

    RecordingCanvas expected;
    expected.images = {1};
    expected.box({100 * k, 200 * k, 300 * k, 400 * k}, 10 * k, 0xFF000001, 0xFF000002, 0);
    expected.line(10 * k, 20 * k, 30 * k, 40 * k, 0xFF112233, 2 * k);
    expected.text("GAIN", {1 * k, 2 * k, 3 * k, 4 * k}, 20 * k, 0xFFFFFFFF, true, 2);
    expected.ellipse({0, 0, 10 * k, 10 * k}, 1, 2, 3);
    expected.arc({0, 0, 100 * k, 100 * k}, -225, 270, 0xFF00FF00, 4 * k);
    expected.image(1, {0, 0, 102 * k, 102 * k});
    expected.image(2, {0, 0, 70 * k, 106 * k});
    expected.scene(0);
    expected.layer(7, {10 * k, 10 * k, 20 * k, 20 * k}, 42);
    expected.endLayer();
    expected.layer(7, {10 * k, 10 * k, 20 * k, 20 * k}, 42);
    EXPECT_EQ(target.calls, expected.calls);  // begin is not forwarded
}

TEST(CanvasTypes, InclusiveContainmentAndLetterbox) {
    const Rect r{10, 20, 30, 40};
    EXPECT_TRUE(r.contains(10, 20));
    EXPECT_TRUE(r.contains(40, 60));
    EXPECT_FALSE(r.contains(40.001f, 60));
    EXPECT_FALSE(r.contains(9.999f, 30));

    const auto wide = norvik::DeviceMapping::forSurface(2000, 800);
    EXPECT_FLOAT_EQ(wide.scale, 1.0f);
    EXPECT_FLOAT_EQ(wide.offsetX, 200.0f);
    EXPECT_FLOAT_EQ(wide.offsetY, 0.0f);
    const auto tall = norvik::DeviceMapping::forSurface(800, 800);
    EXPECT_FLOAT_EQ(tall.scale, 0.5f);
    EXPECT_FLOAT_EQ(tall.offsetY, 200.0f);

    EXPECT_FLOAT_EQ(norvik::cornerDiameter({0, 0, 64, 31}, 100), 31.0f);
    EXPECT_FLOAT_EQ(norvik::cornerDiameter({0, 0, 64, 31}, 0), 0.01f);
    EXPECT_EQ(norvik::artworkToLogical, 0.90191656f);
}

} // namespace
