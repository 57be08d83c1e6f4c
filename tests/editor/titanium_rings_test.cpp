#include "norvik/editor/control_table.h"
#include "norvik/editor/surface.h"
#include "titanium_canvas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using norvik::Rect;
using norvik::Surface;
using titaniumtest::PanelCanvas;

constexpr std::uint32_t focusColour = 0xffd4efffu;
constexpr std::uint32_t hoverColour = 0x889bd8ffu;

// Outline-only boxes in a ring colour, with the layer each was drawn in.
std::vector<PanelCanvas::LayerBox> rings(const PanelCanvas& canvas) {
    std::vector<PanelCanvas::LayerBox> out;
    for (const auto& b : canvas.layerBoxes) {
        const bool outlineOnly = b.box.top == 0 && b.box.bottom == 0;
        if (outlineOnly && (b.box.outline == focusColour || b.box.outline == hoverColour)) out.push_back(b);
    }
    return out;
}

PanelCanvas drawn(const Surface& surface) {
    PanelCanvas canvas;
    canvas.frame(surface);
    return canvas;
}

// The ring of a control given in artwork pixels: inset by 1, scaled onto the panel.
void expectRingAround(const PanelCanvas::LayerBox& ring, Rect artwork) {
    const float s = titaniumtest::s;
    EXPECT_NEAR(ring.box.r.x, (artwork.x + 1) * s, 2e-3);
    EXPECT_NEAR(ring.box.r.y, (artwork.y + 1) * s, 2e-3);
    EXPECT_NEAR(ring.box.r.w, (artwork.w - 2) * s, 2e-3);
    EXPECT_NEAR(ring.box.r.h, (artwork.h - 2) * s, 2e-3);
    EXPECT_FLOAT_EQ(ring.box.radius, 2 * s);
}

// Each ring closes its layer: it is drawn after the content, just before endLayer.
void expectRingsCloseTheirLayer(const PanelCanvas& canvas, std::uint32_t layer, std::size_t count) {
    const auto content = canvas.content(layer);
    ASSERT_GE(content.size(), count);
    for (std::size_t i = content.size() - count; i < content.size(); ++i) {
        EXPECT_EQ(content[i].rfind("box ", 0), 0u) << content[i];
        EXPECT_NE(content[i].find(" 0x0 0x0 "), std::string::npos) << content[i];
    }
}

TEST(TitaniumRings, NoFocusAndNoHoverDrawNoRing) { EXPECT_TRUE(rings(drawn(Surface{})).empty()); }

TEST(TitaniumRings, FocusRingInTheLayerHoldingTheControlsCentreOnly) {
    Surface surface;
    surface.focus = 14;  // threshold read-out
    const auto canvas = drawn(surface);
    const auto found = rings(canvas);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].layer, 21u);
    EXPECT_EQ(found[0].box.outline, focusColour);
    expectRingAround(found[0], {596, 770, 147, 41});
    expectRingsCloseTheirLayer(canvas, 21, 1);
}

TEST(TitaniumRings, HoverRingIsPaleUnlessTheControlAlsoHasTheFocus) {
    Surface surface;
    surface.hover = 3;  // input L trim
    surface.focus = 14;
    auto found = rings(drawn(surface));
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].layer, 4u);
    EXPECT_EQ(found[0].box.outline, hoverColour);
    expectRingAround(found[0], {85, 714, 84, 37});
    EXPECT_EQ(found[1].layer, 21u);
    EXPECT_EQ(found[1].box.outline, focusColour);

    surface.focus = 3;
    const auto canvas = drawn(surface);
    found = rings(canvas);
    ASSERT_EQ(found.size(), 2u) << "the hover ring, then the focus ring";
    for (const auto& ring : found) {
        EXPECT_EQ(ring.layer, 4u);
        EXPECT_EQ(ring.box.outline, focusColour);
        expectRingAround(ring, {85, 714, 84, 37});
    }
    expectRingsCloseTheirLayer(canvas, 4, 2);
}

TEST(TitaniumRings, InOneLayerTheHoverRingComesBeforeTheFocusRing) {
    Surface surface;
    surface.hover = 1;  // HARD
    surface.focus = 2;  // SOFT, in the same layer
    const auto canvas = drawn(surface);
    const auto found = rings(canvas);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].layer, 5u);
    EXPECT_EQ(found[0].box.outline, hoverColour);
    expectRingAround(found[0], {80, 789, 88, 48});
    EXPECT_EQ(found[1].layer, 5u);
    EXPECT_EQ(found[1].box.outline, focusColour);
    expectRingAround(found[1], {176, 789, 97, 48});
    expectRingsCloseTheirLayer(canvas, 5, 2);
}

TEST(TitaniumRings, ControlsOfTheOverlayPagesNeverGetOne) {
    for (const int index : {24, 31, 32, 43, 44}) {
        SCOPED_TRACE(index);
        Surface surface;
        surface.focus = index;
        surface.hover = index;
        EXPECT_TRUE(rings(drawn(surface)).empty());
    }
}

TEST(TitaniumRings, IndicesOutsideTheControlTableGetNone) {
    Surface surface;
    surface.focus = norvik::panelControlCount;
    surface.hover = 1000;
    EXPECT_TRUE(rings(drawn(surface)).empty());
    surface.focus = -7;
    surface.hover = -2;
    EXPECT_TRUE(rings(drawn(surface)).empty());
}

// Every main-panel control has its centre in exactly one layer, where its ring appears.
TEST(TitaniumRings, EveryMainPanelControlRingsInItsLayer) {
    struct Place {
        int control;
        std::uint32_t layer;
    };
    const std::vector<Place> places = {
        {0, 2},   {1, 5},   {2, 5},   {3, 4},   {4, 4},   {5, 6},   {6, 10},  {7, 11},  {8, 12},  {9, 13},
        {10, 14}, {11, 14}, {12, 14}, {13, 20}, {14, 21}, {15, 24}, {16, 30}, {17, 31}, {18, 31}, {19, 31},
        {20, 32}, {21, 40}, {22, 42}, {23, 43}, {27, 52}, {28, 52}, {29, 52}, {30, 52}, {45, 31}, {46, 53},
    };
    for (const auto& p : places) {
        SCOPED_TRACE(p.control);
        Surface surface;
        surface.hover = p.control;
        const auto found = rings(drawn(surface));
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].layer, p.layer);
        EXPECT_EQ(found[0].box.outline, hoverColour);
    }
}

TEST(TitaniumRings, MovingTheHoverRedrawsTheOldAndTheNewRingPlace) {
    Surface surface;
    surface.hover = 1;  // HARD
    PanelCanvas canvas;
    canvas.frame(surface);
    surface.hover = 27;  // link button
    canvas.frame(surface);
    EXPECT_EQ(canvas.repainted(), titaniumtest::allMainLayerIds());
    const auto found = rings(canvas);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].layer, 52u);
    expectRingAround(found[0], {1490, 790, 45, 47});
}

} // namespace
