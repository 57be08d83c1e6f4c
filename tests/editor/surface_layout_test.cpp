#include "norvik/editor/surface.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using norvik::Surface;
namespace extra = norvik::extra;

TEST(SurfaceState, StartsFromTheParameterDefaults) {
    const Surface s;
    EXPECT_DOUBLE_EQ(s.legacyValues[0], 0.9333333373069763);  // threshold -2 dB
    // Release raw 100: the float above its legacy value, which would read as 99.
    EXPECT_EQ(s.legacyValues[2], 0.09954638034105301);
    EXPECT_EQ(ambrel::fromNormalized(ambrel::Parameter::release, s.legacyValues[2]), 100);
    EXPECT_EQ(s.legacyValues[5], 1.0);                           // input gang on
    EXPECT_EQ(s.legacyValues[8], 1.0);                           // legacy dither off
    EXPECT_EQ(s.extraValues, norvik::defaultExtras());
    EXPECT_EQ(s.hostSampleRate, 48000.0);
    EXPECT_TRUE(s.hostStereo);
    EXPECT_EQ(s.telemetry.sampleRate, 48000.0);
    EXPECT_EQ(s.telemetry.channels, 2u);
    EXPECT_EQ(s.telemetry.frames, 0u);
    EXPECT_EQ(s.telemetry.waveLeft[0], 0.0f);
    EXPECT_EQ(s.page, 0);
    EXPECT_EQ(s.focus, -1);
    EXPECT_EQ(s.hover, -1);
    EXPECT_EQ(s.dragIndex, -1);
    EXPECT_EQ(s.activeCount, 0u);
    EXPECT_EQ(s.meterMode, -1);
}

TEST(SurfaceLogical, InvertsTheLetterboxedMapping) {
    struct Case {
        float px, py;
        int width, height;
        float lx, ly;
    };
    const Case cases[] = {
        {800, 400, 1600, 800, 800, 400},   // panel-sized window
        {200, 0, 2000, 800, 0, 0},         // 200-pixel bars left and right
        {1800, 800, 2000, 800, 1600, 800},
        {0, 100, 1600, 1000, 0, 0},        // 100-pixel bars above and below
        {1600, 800, 3200, 1600, 800, 400}, // twice the panel size
        {400, 200, 800, 400, 800, 400},    // half the panel size
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << 'x' << c.height);
        const auto p = Surface::logical(c.px, c.py, c.width, c.height);
        EXPECT_FLOAT_EQ(p.x, c.lx);
        EXPECT_FLOAT_EQ(p.y, c.ly);
    }
}

TEST(SurfaceLogical, CollapsedWindowUsesTheScaleFloor) {
    const auto p = Surface::logical(0, 0, 0, 0);
    EXPECT_TRUE(std::isfinite(p.x));
    EXPECT_TRUE(std::isfinite(p.y));
    EXPECT_FLOAT_EQ(p.x, 800.0f);  // (0 + 1.6 / 2) / 0.001
    EXPECT_FLOAT_EQ(p.y, 400.0f);
}

TEST(SurfaceHit, EdgesAreInclusive) {
    Surface s;
    s.page = 1;  // control 32: (469, 437, 178, 30)
    EXPECT_EQ(s.hit(469, 437), 32);
    EXPECT_EQ(s.hit(647, 467), 32);
    EXPECT_EQ(s.hit(std::nextafter(647.0f, 700.0f), 450), -1);
    EXPECT_EQ(s.hit(469, std::nextafter(467.0f, 500.0f)), -1);
    EXPECT_EQ(s.hit(std::nextafter(469.0f, 0.0f), 450), -1);
}

TEST(SurfaceHit, OnlyControlsOfTheCurrentPageTakeInput) {
    Surface s;
    const float fx = 589, fy = 300;  // on the threshold fader, clear of the overlays' controls
    EXPECT_EQ(s.hit(fx, fy), 13);
    s.page = 1;
    EXPECT_EQ(s.hit(fx, fy), -1);
    EXPECT_EQ(s.hit(1150, 200), 31);  // close button of the EQ detail page
    s.page = 2;
    EXPECT_EQ(s.hit(1150, 200), 44);  // close button of the settings page
    EXPECT_EQ(s.hit(890, 270), 24);
    s.page = 0;
    EXPECT_EQ(s.hit(890, 270), -1);
}

TEST(SurfaceHit, TpdfTargetsNeedTpdfSelected) {
    Surface s;
    const auto& r = s.controls[18].rect;
    const float cx = r.x + r.w / 2, cy = r.y + r.h / 2;
    s.extraValues[extra::ditherAlgorithm] = 0.0;
    EXPECT_EQ(s.hit(cx, cy), -1);
    s.extraValues[extra::ditherAlgorithm] = 1.0;
    EXPECT_EQ(s.hit(cx, cy), 18);
}

TEST(SurfaceHit, BankSwitchNeedsStereo) {
    Surface s;
    const auto& r = s.controls[11].rect;
    const float cx = r.x + r.w / 2, cy = r.y + r.h / 2;
    EXPECT_EQ(s.hit(cx, cy), 11);
    s.hostStereo = false;
    EXPECT_EQ(s.hit(cx, cy), -1);
}

TEST(SurfaceEqBank, BandFieldsFollowTheSelectedBank) {
    struct Case {
        double channel;  // normalised "EQ channel"
        std::uint32_t id;
        std::uint32_t resolved;
    };
    const Case cases[] = {
        {0.0, 305, 305}, {0.5, 305, 345}, {1.0, 305, 361}, {0.5, 300, 340}, {1.0, 315, 371},
        {0.3, 305, 345},  // rounds to Mid
        {1.0, 316, 316},  // the global EQ switch has no bank
        {1.0, 299, 299}, {1.0, 372, 372}, {1.0, 0, 0},
    };
    Surface s;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channel << ' ' << c.id);
        s.extraValues[extra::eqChannel] = c.channel;
        EXPECT_EQ(s.resolvedEqParameter(c.id), c.resolved);
    }
}

TEST(SurfaceValue, ReadsTheResolvedParameter) {
    Surface s;
    s.extraValues[static_cast<std::size_t>(norvik::extraIndex(305))] = 0.1;
    s.extraValues[static_cast<std::size_t>(norvik::extraIndex(345))] = 0.2;
    s.extraValues[static_cast<std::size_t>(norvik::extraIndex(361))] = 0.3;
    s.legacyValues[3] = 0.7;
    EXPECT_EQ(s.value(305), 0.1);
    s.extraValues[extra::eqChannel] = 0.5;
    EXPECT_EQ(s.value(305), 0.2);
    s.extraValues[extra::eqChannel] = 1.0;
    EXPECT_EQ(s.value(305), 0.3);
    EXPECT_EQ(s.value(3), 0.7);
    EXPECT_EQ(s.value(9999), 0.0);
    EXPECT_EQ(s.value(317), 0.0);  // a gap in the extras
    EXPECT_EQ(s.value(100), 0.0);  // bypass is no panel parameter
}

TEST(SurfaceValue, InitialIsTheNormalisedDefault) {
    Surface s;
    s.legacyValues[0] = 0.1;
    s.extraValues[extra::eqChannel] = 1.0;
    EXPECT_DOUBLE_EQ(s.initial(0), 0.9333333373069763);
    // What a double click resets the release to reads as its default raw 100, not 99.
    EXPECT_EQ(ambrel::fromNormalized(ambrel::Parameter::release, s.initial(2)), 100);
    EXPECT_DOUBLE_EQ(s.initial(300), 0.5488690815000705);  // Side LOW frequency
    EXPECT_EQ(s.initial(331), 0.25);
    // Anything outside both tables has no default; 0 keeps callers in range.
    EXPECT_EQ(s.initial(9999), 0.0);
    EXPECT_EQ(s.initial(100), 0.0);
}

} // namespace
