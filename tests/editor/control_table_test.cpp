#include "norvik/editor/control_table.h"
#include "norvik/editor/surface.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using norvik::ControlKind;
using norvik::Rect;
using norvik::Surface;

TEST(ControlTable, HoldsFortySevenControlsWithRoomToSpare) {
    Surface s;
    EXPECT_EQ(s.controls.size(), 47u);
    EXPECT_GE(s.controls.capacity(), 80u);
    for (const auto& c : s.controls) {
        ASSERT_NE(c.hint, nullptr);
        EXPECT_GT(std::strlen(c.hint), 0u);
        EXPECT_GE(c.page, 0);
        EXPECT_LE(c.page, 2);
    }
}

// Expected values are the single-precision results of x * 1600 / 1774 and
// y * 800 / 887, rounded once after the exact product.
TEST(ControlTable, MainPanelRectsAreConvertedFromArtworkPixels) {
    struct Case {
        int index;
        Rect expected;
    };
    const Case cases[] = {
        {0, {1463.810546875f, 40.586246490478516f, 59.526493072509766f, 61.330326080322266f}},
        {1, {72.15332794189453f, 711.6121826171875f, 79.36865997314453f, 43.291996002197266f}},
        {6, {338.2187194824219f, 204.7350616455078f, 97.40699005126953f, 97.40699005126953f}},
        {13, {548.3652954101562f, 211.04847717285156f, 82.07440948486328f, 471.7023620605469f}},
        {14, {537.5422973632812f, 694.4757690429688f, 132.5817413330078f, 36.978580474853516f}},
        {30, {1483.6527099609375f, 712.5140991210938f, 49.605411529541016f, 42.390079498291016f}},
        {45, {1006.5388793945312f, 473.5061950683594f, 116.34723663330078f, 29.763246536254883f}},
        {46, {1485.45654296875f, 245.32130432128906f, 51.409244537353516f, 30.665163040161133f}},
    };
    Surface s;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        const Rect r = s.controls[static_cast<std::size_t>(c.index)].rect;
        EXPECT_EQ(r.x, c.expected.x);
        EXPECT_EQ(r.y, c.expected.y);
        EXPECT_EQ(r.w, c.expected.w);
        EXPECT_EQ(r.h, c.expected.h);
    }
}

TEST(ControlTable, OverlayRectsAreLogicalAlready) {
    struct Case {
        int index;
        int page;
        Rect expected;
    };
    const Case cases[] = {
        {24, 2, {700, 248, 380, 42}}, {31, 1, {1120, 187, 64, 31}}, {32, 1, {469, 437, 178, 30}},
        {43, 1, {846, 554, 123, 30}}, {44, 2, {1120, 187, 64, 31}},
    };
    Surface s;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        const auto& control = s.controls[static_cast<std::size_t>(c.index)];
        EXPECT_EQ(control.page, c.page);
        EXPECT_EQ(control.rect.x, c.expected.x);
        EXPECT_EQ(control.rect.y, c.expected.y);
        EXPECT_EQ(control.rect.w, c.expected.w);
        EXPECT_EQ(control.rect.h, c.expected.h);
    }
}

// Keyboard focus and stepping click a control at its centre, so no control may be
// hidden there by an earlier one on its page.
TEST(ControlTable, EveryControlOwnsItsCentreOnItsPage) {
    Surface s;
    s.extraValues[norvik::extra::ditherAlgorithm] = 1.0;  // enable the TPDF targets
    for (int i = 0; i < static_cast<int>(s.controls.size()); ++i) {
        const auto& c = s.controls[static_cast<std::size_t>(i)];
        s.page = c.page;
        EXPECT_EQ(s.hit(c.rect.x + 0.5f * c.rect.w, c.rect.y + 0.5f * c.rect.h), i);
    }
}

TEST(ControlTable, EqDetailRowsEditTheFieldsOfOneBand) {
    Surface s;
    for (int band = 0; band < 4; ++band) {
        SCOPED_TRACE(band);
        const auto row = static_cast<std::size_t>(32 + 3 * band);
        EXPECT_EQ(s.controls[row].id, 300 + 4 * band);
        EXPECT_EQ(s.controls[row].kind, ControlKind::drag);
        EXPECT_EQ(s.controls[row + 1].id, 302 + 4 * band);
        EXPECT_EQ(s.controls[row + 2].id, 303 + 4 * band);
        EXPECT_EQ(s.controls[row + 2].kind, ControlKind::toggle);
        EXPECT_EQ(s.controls[row].rect.y, static_cast<float>(437 + 39 * band));
    }
}

} // namespace
