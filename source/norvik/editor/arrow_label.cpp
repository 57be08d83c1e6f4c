// A label made of two words and an arrow between them, such as the A/B copy button's.

#include "norvik/editor/painters.h"

namespace norvik::paint {

namespace {

// Proportions of the arrow to the text size, close to an arrow glyph of a condensed
// sans-serif face: its length, the reach and half-height of a head, the stroke, and the
// space between the arrow and each word.
constexpr float arrowLength = 0.8f;
constexpr float headReach = 0.3f;
constexpr float headHalfHeight = 0.25f;
constexpr float stroke = 0.09f;
constexpr float gap = 0.15f;

// Each word is centred in a box of its own, wide enough for a capital with the padding
// some text engines measure around it, and centred on this distance from the arrow's end.
constexpr float wordHalfWidth = 0.33f;
constexpr float wordBox = 1.4f;

void head(Canvas& canvas, float tipX, float y, float direction, float size, std::uint32_t colour, float width) {
    const float backX = tipX - direction * headReach * size;
    canvas.line(backX, y - headHalfHeight * size, tipX, y, colour, width);
    canvas.line(backX, y + headHalfHeight * size, tipX, y, colour, width);
}

} // namespace

void arrowLabel(Canvas& canvas, Rect r, const std::string& from, const std::string& to, float size,
                std::uint32_t colour, ArrowHeads heads) {
    const float cx = r.x + 0.5f * r.w;
    const float cy = r.y + 0.5f * r.h;  // the text engines centre capitals on the box's middle
    const float left = cx - 0.5f * arrowLength * size;
    const float right = cx + 0.5f * arrowLength * size;
    const float width = stroke * size;

    canvas.line(left, cy, right, cy, colour, width);
    head(canvas, right, cy, 1.0f, size, colour, width);
    if (heads == ArrowHeads::both) head(canvas, left, cy, -1.0f, size, colour, width);

    const float offset = (0.5f * arrowLength + gap + wordHalfWidth) * size;
    const float box = wordBox * size;
    canvas.text(from, {cx - offset - 0.5f * box, r.y, box, r.h}, size, colour, false, alignCentre);
    canvas.text(to, {cx + offset - 0.5f * box, r.y, box, r.h}, size, colour, false, alignCentre);
}

} // namespace norvik::paint
