/*
 * Checks what the overlay pages draw and that their clickable areas match it. Surface::drawOverlay
 * picks the page from the surface's page field and paints on a recording canvas, whose call
 * strings are compared in full or by prefix. Button and field widgets are also drawn alone, to pin
 * down each state. The control table is then walked to tie every overlay control to a drawn box.
 */
#include "norvik/editor/control_table.h"
#include "norvik/editor/overlay_widgets.h"
#include "overlay_canvas.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using norvik::ButtonState;
using norvik::Rect;
using norvik::Surface;
using overlaytest::OverlayCanvas;
using overlaytest::drawn;

// Returns the nine calls in drawing order: shadow, plate, top edge and title, then the CLOSE
// button's five. The count must stay equal to frameCallCount, which sets how many calls are
// compared.
std::vector<std::string> frameCalls(const std::string& title) {
    return {
        "box {359,185,850,450} 10 0xFF030506 0xFF030506 0xFF010203",
        "box {355,178,850,450} 9 0xFF334044 0xFF080D0F 0xFFA4B4BE",
        "line 365 181 1195 181 0x99FFFFFF 1",
        "text \"" + title + "\" {380,187,710,31} 20 0xFFE8E7DE bold 0",
        "box {1121,190,64,31} 4 0xFF05090A 0xFF020506 0xFF030506",
        "box {1120,187,64,31} 4 0xFF344044 0xFF0B1012 0xFFA0AAA5",
        "line 1125 189 1179 189 0xFFD6D4C4 1",
        "line 1125 216 1179 216 0xFF080D0E 1",
        "text \"CLOSE\" {1120,187,64,31} 14 0xFFE8E7DE regular 1",
    };
}

TEST(OverlayFrame, BothPagesStartWithTheFrameAndTheirTitle) {
    struct Case {
        int page;
        const char* title;
    };
    for (const Case c : {Case{1, "MASTERING EQ / FREQUENCY & Q"}, Case{2, "SETTINGS"}}) {
        SCOPED_TRACE(c.page);
        Surface s;
        s.page = c.page;
        const auto canvas = drawn(s);
        // A page must add something of its own after the frame; this also keeps the range copied
        // below within the list.
        ASSERT_GT(canvas.calls.size(), overlaytest::frameCallCount);
        const std::vector<std::string> head(canvas.calls.begin(),
                                            canvas.calls.begin() + overlaytest::frameCallCount);
        EXPECT_EQ(head, frameCalls(c.title));
    }
}

TEST(OverlayFrame, MainPanelAndUnknownPagesDrawNothing) {
    for (const int page : {0, 3, -1}) {
        Surface s;
        s.page = page;
        EXPECT_TRUE(drawn(s).calls.empty()) << "page " << page;
    }
}

// The overlay draws inside a layer the caller opened: it must not begin a frame,
// change the scene, open layers or ask for artwork, and it leaves the model alone.
TEST(OverlayFrame, DrawsOnlyPrimitivesAndLeavesTheModelUnchanged) {
    for (const int page : {1, 2}) {
        SCOPED_TRACE(page);
        Surface s;
        s.page = page;
        // Focus, hover and a changed setting are given values that differ from a fresh surface, so
        // that a draw which reset them would show.
        s.focus = 33;
        s.hover = 34;
        overlaytest::setPlain(s, 372, 2);
        // This copy is the reference for the two value arrays after drawing.
        const Surface before = s;
        const auto canvas = drawn(s);
        for (const auto& call : canvas.calls) {
            // Recorded calls begin with their name, so the text before the first space identifies
            // the primitive.
            const auto name = call.substr(0, call.find(' '));
            EXPECT_TRUE(name == "box" || name == "line" || name == "text") << call;
        }
        EXPECT_EQ(s.legacyValues, before.legacyValues);
        EXPECT_EQ(s.extraValues, before.extraValues);
        EXPECT_EQ(s.page, page);
        EXPECT_EQ(s.focus, 33);
        EXPECT_EQ(s.hover, 34);
        EXPECT_EQ(s.activeCount, 0u);
    }
}

TEST(RaisedButton, EachStateHasItsColoursAndLabelPlace) {
    struct Case {
        ButtonState state;
        std::vector<std::string> calls;
    };
    // A button is a shadow shifted by (1, 3), the face, two edge lines inset by 5 at the sides and
    // 2 at top and bottom, and the label. The lit state moves the label up one unit, from 319 to
    // 318; the disabled state keeps the normal face but dims the outline, top edge and label.
    const Case cases[] = {
        {ButtonState::normal,
         {"box {701,322,380,42} 4 0xFF05090A 0xFF020506 0xFF030506",
          "box {700,319,380,42} 4 0xFF344044 0xFF0B1012 0xFFA0AAA5", "line 705 321 1075 321 0xFFD6D4C4 1",
          "line 705 359 1075 359 0xFF080D0E 1", "text \"label\" {700,319,380,42} 14 0xFFE8E7DE regular 1"}},
        {ButtonState::lit,
         {"box {701,322,380,42} 4 0xFF05090A 0xFF020506 0xFF030506",
          "box {700,319,380,42} 4 0xFF554626 0xFF14191A 0xFFD4EFFF", "line 705 321 1075 321 0xFFD6D4C4 1",
          "line 705 359 1075 359 0xFF080D0E 1", "text \"label\" {700,318,380,42} 14 0xFFD4EFFF regular 1"}},
        {ButtonState::disabled,
         {"box {701,322,380,42} 4 0xFF05090A 0xFF020506 0xFF030506",
          "box {700,319,380,42} 4 0xFF344044 0xFF0B1012 0xFF485052", "line 705 321 1075 321 0xFF59605F 1",
          "line 705 359 1075 359 0xFF080D0E 1", "text \"label\" {700,319,380,42} 14 0xFF697678 regular 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.state));
        OverlayCanvas canvas;
        norvik::drawRaisedButton(canvas, Rect{700, 319, 380, 42}, c.state, "label");
        EXPECT_EQ(canvas.calls, c.calls);
    }
}

TEST(ValueField, IsASunkenBoxWithCentredText) {
    OverlayCanvas canvas;
    norvik::drawValueField(canvas, Rect{469, 476, 178, 30}, "350.0 Hz");
    // The text gets the same rectangle as the box, so centring it there centres it in the field.
    const std::vector<std::string> expected = {
        "box {469,476,178,30} 2 0xFF070C0F 0xFF172226 0xFFB2B9A7",
        "text \"350.0 Hz\" {469,476,178,30} 17 0xFFD4EFFF regular 1",
    };
    EXPECT_EQ(canvas.calls, expected);
}

// A click lands where the user sees the button or field: every control of an overlay
// page has a drawn box with exactly its rectangle, and a button's label lies on it.
TEST(OverlayControls, EveryClickableRectangleIsDrawn) {
    Surface s;
    int checked = 0;
    for (const auto& control : s.controls) {
        // Page 0 is the main panel, which the overlay does not draw.
        if (control.page == 0) continue;
        SCOPED_TRACE(control.hint);
        s.page = control.page;
        const auto canvas = drawn(s);
        std::ostringstream box;
        // The closing brace and space end the prefix, so a width or height that merely starts with
        // the same digits cannot match. Radius and colours are left open.
        box << "box {" << control.rect.x << ',' << control.rect.y << ',' << control.rect.w << ','
            << control.rect.h << "} ";
        bool found = false;
        for (const auto& call : canvas.calls) {
            found = found || call.rfind(box.str(), 0) == 0;
        }
        EXPECT_TRUE(found) << box.str();
        ++checked;
    }
    // Without a count, the loop would pass even if the table held no overlay controls.
    EXPECT_EQ(checked, 17);  // CLOSE on both pages, twelve EQ row controls, three settings buttons
}

TEST(OverlayControls, TheLookaheadButtonIsDrawnButNotClickable) {
    Surface s;
    s.page = 2;
    // The outline 0xFF485052 is the one of the disabled state.
    EXPECT_TRUE(drawn(s).drew("box {700,319,380,42} 4 0xFF344044 0xFF0B1012 0xFF485052"));
    // (890, 340) is the centre of that button: 700 + 190 and 319 + 21.
    EXPECT_EQ(s.hit(890, 340), -1);
}

} // namespace
