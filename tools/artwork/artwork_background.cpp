// The panel background: a dark anodised chassis, the header with its two displays, the
// title block and the settings gear, and seven brushed titanium plates carrying every
// static marking the live layers are drawn over.

#include "artwork/artwork_images.h"
#include "artwork/artwork_layout.h"
#include "artwork/artwork_style.h"
#include "artwork/background_parts.h"

namespace norvik::artwork {

void paintBackground(Canvas& canvas) {
    paintChassis(canvas);
    paintHeader(canvas);
    paintPlates(canvas);
    paintRecesses(canvas);
    paintMeters(canvas);
    paintFaders(canvas);
    paintControlMarkings(canvas);
}

void paintChassis(Canvas& canvas) {
    const float w = static_cast<float>(artworkWidth);
    const float h = static_cast<float>(artworkHeight);
    canvas.box({0.0f, 0.0f, w, h}, 0.0f, 0xff1e2327u, 0xff0c0f11u, colour::none);
    brush(canvas, {0.0f, 0.0f, w, h}, 0x51u, 0.45f);
    // Rolled outer edge.
    canvas.box({1.0f, 1.0f, w - 2.0f, h - 2.0f}, 10.0f, colour::none, colour::none, 0x40ffffffu);
    canvas.box({3.0f, 3.0f, w - 6.0f, h - 6.0f}, 9.0f, colour::none, colour::none, 0xa0000000u);
    // Rack rails at both sides: a milled groove and two screws each.
    for (const float x : {31.0f, w - 31.0f}) {
        canvas.box({x - 5.0f, 120.0f, 10.0f, 647.0f}, 5.0f, 0xff07090au, 0xff15191cu, 0x50000000u);
        canvas.line(x - 4.0f, 767.5f, x + 4.0f, 767.5f, 0x30ffffffu, 1.0f);
        screw(canvas, x, 62.0f);
        screw(canvas, x, 825.0f);
    }
}

void paintPlates(Canvas& canvas) {
    std::uint32_t seed = 0x1234567u;
    for (const Plate& p : plates) {
        // The EQ power button sits in the EQ plate's top-right corner.
        const bool eq = p.x == 296.0f;
        titaniumPlate(canvas, {p.x, plateTop, p.w, plateHeight}, p.title, seed, eq);
        seed = seed * 1664525u + 1013904223u;
    }
}

} // namespace norvik::artwork
