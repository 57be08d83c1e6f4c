// Every text the panel sets is printable ASCII, which every face has: a symbol outside it
// (an arrow, a micro sign) shows as a missing-glyph box in faces that lack it, as GDI+'s
// stand-in for the panel font does. Such symbols are drawn as shapes instead.

#include "titanium_canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using norvik::Surface;

bool printableAscii(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
}

TEST(PanelGlyphs, EveryTextOnEveryPageIsPrintableAscii) {
    for (const bool artwork : {false, true}) {
        for (const std::int32_t page : {0, 1, 2}) {
            SCOPED_TRACE(testing::Message() << (artwork ? "artwork" : "procedural") << " page " << page);
            Surface s;
            s.page = page;
            s.hover = 30;  // the procedural panel's hint line
            s.hostStereo = false;
            titaniumtest::PanelCanvas canvas;
            if (!artwork) canvas.images.clear();
            s.draw(canvas, 1600, 800);
            ASSERT_FALSE(canvas.texts.empty());
            for (const auto& t : canvas.texts) EXPECT_TRUE(printableAscii(t.text)) << t.text;
        }
    }
}

} // namespace
