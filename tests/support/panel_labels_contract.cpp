#include "support/panel_labels_contract.h"

#include "norvik/editor/control_table.h"
#include "norvik/editor/painters.h"
#include "norvik/editor/surface.h"
#include "norvik/editor/titanium_elements.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace norvik::testing {
namespace {

// Drawn with more than half of a light label's coverage: the button faces and read-out
// fields have one dark channel at least (the test plate image is yellow over cyan).
int channel(std::uint32_t p, int shift) { return static_cast<int>((p >> shift) & 0xFFu); }

bool lit(std::uint32_t p) { return std::min({channel(p, 16), channel(p, 8), channel(p, 0)}) > 150; }

bool near(std::uint32_t a, std::uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8) {
        if (std::abs(channel(a, shift) - channel(b, shift)) > 8) return false;
    }
    return true;
}

// Device pixels of a rectangle of logical units (or of artwork pixels) in a letterboxed
// frame of width x height, shrunk by `inset` pixels on every side.
struct DeviceBox {
    int x0, y0, x1, y1;
};
DeviceBox deviceBox(Rect r, bool artworkUnits, int width, int height, int inset) {
    const float scale = std::min(static_cast<float>(width) / logicalWidth, static_cast<float>(height) / logicalHeight);
    const float units = artworkUnits ? scale * logicalWidth / static_cast<float>(artworkWidth) : scale;
    const float ox = (static_cast<float>(width) - logicalWidth * scale) / 2;
    const float oy = (static_cast<float>(height) - logicalHeight * scale) / 2;
    return {static_cast<int>(r.x * units + ox) + inset, static_cast<int>(r.y * units + oy) + inset,
            static_cast<int>((r.x + r.w) * units + ox) - inset, static_cast<int>((r.y + r.h) * units + oy) - inset};
}

// The copy button of one rendering, in device pixels of a frame of width x height.
struct CopyButton {
    const char* name;
    ArtworkSet artwork;
    int width, height;
    Rect r;      // device pixels
    float size;  // label text size, device pixels
};

// The procedural panel at its own size, the artwork panel at the artwork's size, where an
// artwork pixel is a device pixel.
const CopyButton copyButtons[] = {
    {"procedural", noArtwork, 1600, 800, {1459, 594, 68, 48}, 14},
    {"artwork", fullArtwork, artworkWidth, artworkHeight, {1645, 790, 55, 47}, 19},
};

} // namespace

// Where a face has no arrow character, a glyph arrow shows a missing-glyph box instead:
// two vertical edges of a capital's height between the letters. The drawn arrow is a
// lit shaft through the label's middle with no such edge, whatever the face.
TEST_P(PanelLabels, CopyButtonArrowIsAShapeBetweenItsLetters) {
    for (const CopyButton& b : copyButtons) {
        SCOPED_TRACE(b.name);
        Canvas& canvas = fresh(b.artwork, b.width, b.height);
        Surface{}.draw(canvas, b.width, b.height);
        const float cx = b.r.x + b.r.w / 2, cy = b.r.y + b.r.h / 2, s = b.size;
        const auto litAt = [&](float x, float y) { return lit(pixel(static_cast<int>(x), static_cast<int>(y))); };

        int shaft = 0, columns = 0;
        for (float x = std::round(cx - 0.3f * s); x <= cx + 0.3f * s; ++x, ++columns) {
            shaft += litAt(x, cy - 1) || litAt(x, cy) || litAt(x, cy + 1) ? 1 : 0;
        }
        EXPECT_GE(shaft, columns - 1) << "a lit shaft through the label's middle";

        for (float x = std::round(cx - 0.45f * s); x <= cx + 0.45f * s; ++x) {
            int run = 0;
            for (float y = std::round(cy - 0.6f * s); y <= cy + 0.6f * s; ++y) run += litAt(x, y) ? 1 : 0;
            EXPECT_LT(run, 0.55f * s) << "a vertical edge in column " << x;
        }

        // The letters on both sides.
        int left = 0, right = 0;
        for (float y = std::round(cy - 0.5f * s); y <= cy + 0.5f * s; ++y) {
            for (float x = b.r.x + 3; x < cx - 0.5f * s; ++x) left += litAt(x, y) ? 1 : 0;
            for (float x = cx + 0.5f * s; x < b.r.x + b.r.w - 3; ++x) right += litAt(x, y) ? 1 : 0;
        }
        EXPECT_GT(left, s) << "A";
        EXPECT_GT(right, s) << "B";
    }
}

namespace {

// A read-out whose longest reading must fit its field: the field and the text as the
// panel draws them, and the same text drawn alone, untrimmed, centred on the field.
struct Readout {
    const char* name;
    ArtworkSet artwork;
    std::function<void(Surface&)> setup;
    Rect field;  // in the units of `reference`'s canvas
    std::function<void(Canvas&, Rect field, Rect wide)> reference;
};

Rect centredWide(Rect field) { return {field.x + field.w / 2 - 500, field.y, 1000, field.h}; }

const Readout readouts[] = {
    {"artworkCeiling", fullArtwork, [](Surface& s) { s.legacyValues[6] = 0.0; }, ceilingField,
     [](Canvas& c, Rect field, Rect wide) {
         ReferenceCanvas artwork(c);
         paint::titaniumReadout(artwork, field, "");
         artwork.text("-30.00", wide, paint::titaniumCeilingReadoutSize, paint::titaniumInk, false, alignCentre);
     }},
    {"proceduralCeiling", noArtwork, [](Surface& s) { s.legacyValues[6] = 0.0; }, {1406, 208, 96, 22},
     [](Canvas& c, Rect field, Rect wide) {
         paint::readoutBox(c, field);
         c.text("-30.00 dB", wide, 14, 0xffd4efffu, false, alignCentre);
     }},
};

} // namespace

// A text too wide for its rectangle ends in an ellipsis: the field would show "-30.…".
TEST_P(PanelLabels, LongestCeilingReadingFitsItsField) {
    for (const Readout& r : readouts) {
        for (const auto& [width, height] : {std::pair{artworkWidth, artworkHeight}, {1200, 600}}) {
            SCOPED_TRACE(std::string(r.name) + " at " + std::to_string(width));
            Surface surface;
            r.setup(surface);
            fresh(r.artwork, width, height);
            surface.draw(frame(width, height), width, height);
            // The field's inside, clear of its rounded border.
            const DeviceBox box = deviceBox(r.field, r.artwork != noArtwork, width, height, 3);
            std::vector<std::uint32_t> panel;
            for (int y = box.y0; y < box.y1; ++y) {
                for (int x = box.x0; x < box.x1; ++x) panel.push_back(pixel(x, y));
            }

            r.reference(fresh(r.artwork, width, height), r.field, centredWide(r.field));
            int differing = 0, inked = 0;
            std::size_t i = 0;
            for (int y = box.y0; y < box.y1; ++y) {
                for (int x = box.x0; x < box.x1; ++x, ++i) {
                    inked += lit(panel[i]) ? 1 : 0;
                    differing += near(panel[i], pixel(x, y)) ? 0 : 1;
                }
            }
            EXPECT_GT(inked, 20) << "the reading is drawn";
            EXPECT_LE(differing, 3) << "the reading differs from the untrimmed text";
        }
    }
}

} // namespace norvik::testing
