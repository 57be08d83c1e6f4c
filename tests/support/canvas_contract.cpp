/*
 * Checks a canvas backend by drawing into it and reading single device pixels back. Each test
 * takes its backend from the suite parameter, and fresh() gives it a new store and a first frame.
 * A test that needs pixels, the scene or layer keys to outlive a frame then calls frame(), which
 * keeps the store. Coordinates passed to the canvas are in the 1600 x 800 logical panel, while
 * probes are device pixels, so the two agree only at scale 1 without bars. Table-driven tests run
 * their cases through one loop, and SCOPED_TRACE names the case that failed.
 */
#include "support/canvas_contract.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace norvik::testing {

const std::array<TestImage, 6>& testArtwork() {
    // Keep the rows in id order without gaps: tests look an image up as testArtwork()[id], so the
    // index has to equal the id.
    static const std::array<TestImage, 6> images = {{
        {0, artworkWidth, artworkHeight, 0xFF506070u, 0xFF705030u},
        {1, 102, 102, 0xFFC0C0C0u, 0xFF404040u},
        {2, 70, 106, 0xFFFF8000u, 0xFF0080FFu},
        {3, 67, 104, 0xFF00FF80u, 0xFF8000FFu},
        {4, 185, 48, 0xFFE0E020u, 0xFF20E0E0u},
        {5, 51, 51, 0xFFFF00FFu, 0xFF00FF00u},
    }};
    return images;
}

// The parameter is a factory function; the second pair of parentheses calls it, so every test owns
// a backend of its own.
void CanvasContract::SetUp() { backend_ = GetParam()(); }

// The reset has to come first, because frame() alone would go on with the old store and its scene
// and layer keys.
Canvas& CanvasContract::fresh(ArtworkSet images, int width, int height) {
    backend_->reset(images);
    return backend_->frame(width, height);
}

::testing::AssertionResult CanvasContract::pixelIs(int x, int y, std::uint32_t expected, int tolerance) {
    const std::uint32_t actual = pixel(x, y);
    // Walks the four bytes from blue at shift 0 to alpha at shift 24, so alpha must match too. One
    // channel is enough to fail: with tolerance 4, 0x20 against 0x25 differs by 5.
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = static_cast<int>((actual >> shift) & 0xFFu);
        const int e = static_cast<int>((expected >> shift) & 0xFFu);
        if (std::abs(a - e) > tolerance) {
            return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is 0x" << std::hex << actual
                                                 << ", expected 0x" << expected;
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult CanvasContract::shows(int x, int y, std::uint32_t colour, std::uint32_t over) {
    // How far each pixel has moved from `over` towards colour, by projection in RGB.
    const auto channel = [](std::uint32_t c, int shift) { return static_cast<double>((c >> shift) & 0xFFu); };
    // Zero is also the floor: a pixel that moved away from colour gives a negative share and
    // cannot lower the result.
    double best = 0.0;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            // Reads one pixel beyond (x, y) on each side, so a probe must not lie on the border of
            // the surface.
            const std::uint32_t p = pixel(x + dx, y + dy);
            double along = 0.0, length = 0.0;
            for (int shift = 0; shift < 24; shift += 8) {
                // The sums form a dot product divided by a squared length, so the quotient is 0 at
                // `over` and 1 at the full colour. White over black with a pixel of 0x80 gives 128
                // / 255, about 0.5. Alpha is left out.
                const double d = channel(colour, shift) - channel(over, shift);
                along += (channel(p, shift) - channel(over, shift)) * d;
                length += d * d;
            }
            // The two colours must differ in RGB. If they are equal this is 0 / 0, std::max keeps
            // the old value, and the check fails with a coverage of 0.
            best = std::max(best, along / length);
        }
    }
    if (best >= 0.4) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no pixel around (" << x << ", " << y << ") shows 0x" << std::hex << colour
                                         << " (best coverage " << best << ")";
}

// Ink needs at least one channel more than 40 away from the panel colour, so faint anti-aliased
// fringes do not widen the measured bounds.
bool CanvasContract::inked(int x, int y) { return !pixelIs(x, y, panelClearColour, 40); }

// Scans x0 to x1 - 1 and y0 to y1 - 1. The bounds it returns name the last inked column and row
// themselves: ink in columns 10 to 12 gives left 10 and right 12. Without ink, left and top stay
// huge and right and bottom stay -1, so callers check count before they use the bounds.
CanvasContract::Ink CanvasContract::inkIn(int x0, int y0, int x1, int y1) {
    Ink ink;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            if (!inked(x, y)) continue;
            ink.left = std::min(ink.left, x);
            ink.top = std::min(ink.top, y);
            ink.right = std::max(ink.right, x);
            ink.bottom = std::max(ink.bottom, y);
            ++ink.count;
        }
    }
    return ink;
}

namespace {

constexpr std::uint32_t clear = panelClearColour;
constexpr std::uint32_t red = 0xFFE03020u;
constexpr std::uint32_t green = 0xFF20C040u;
constexpr std::uint32_t blue = 0xFF2040E0u;
constexpr std::uint32_t white = 0xFFFFFFFFu;

struct Probe {
    int x;
    int y;
    std::uint32_t colour;
    // Probes that expect an untouched pixel mostly override this with 0, since there even a trace
    // of drawing is an error.
    int tolerance = 4;
};

} // namespace

// ---------------------------------------------------------------- base image

TEST_P(CanvasContract, FreshStoreWithoutArtworkIsTheClearedPanel) {
    Canvas& c = fresh(noArtwork);
    EXPECT_FALSE(c.image(0, {0, 0, 1600, 800}));
    EXPECT_TRUE(c.scene(0));
    // The first, a middle and the last pixel of a 1600 x 800 surface, compared exactly.
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {800, 400}, {1599, 799}}) {
        EXPECT_TRUE(pixelIs(x, y, clear, 0));
    }
}

TEST_P(CanvasContract, BackgroundCoversTheLetterboxedPanel) {
    const TestImage& bg = testArtwork()[0];
    struct Case {
        int width, height;
        std::vector<Probe> probes;
    };
    // The scale is the smaller of width / 1600 and height / 800, and the space left over is split
    // evenly. For 1000 x 800 that is min(0.625, 1), so the panel is 800 * 0.625 = 500 high with
    // (800 - 500) / 2 = 150 above it.
    const std::vector<Case> cases = {
        // scale 0.625, panel at y 150..650
        {1000, 800, {{500, 140, clear}, {500, 160, bg.top}, {500, 640, bg.bottom}, {500, 660, clear}}},
        // scale 1, panel at x 200..1800
        {2000, 800, {{190, 200, clear}, {210, 200, bg.top}, {1790, 600, bg.bottom}, {1810, 600, clear}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.width) + "x" + std::to_string(k.height));
        Canvas& c = fresh(fullArtwork, k.width, k.height);
        // For id 0 this call only reports whether a background exists; it is scene() that puts the
        // background on the surface.
        EXPECT_TRUE(c.image(0, {0, 0, 1600, 800}));
        c.scene(0);
        for (const Probe& p : k.probes) EXPECT_TRUE(pixelIs(p.x, p.y, p.colour, 8));
    }
}

TEST_P(CanvasContract, ArtworkWithoutBackgroundLeavesTheClearedPanel) {
    // Clears bit 0 only: 0x3F becomes 0x3E, which leaves ids 1 to 5 present.
    Canvas& c = fresh(fullArtwork & ~1u);
    EXPECT_FALSE(c.image(0, {0, 0, 1600, 800}));
    EXPECT_TRUE(c.image(3, {100, 100, 67, 104}));
    // No scene() was called, so the cleared panel has to be there from the start of a new store.
    // The image drawn above ends at (167, 204), well away from this probe.
    EXPECT_TRUE(pixelIs(800, 400, clear, 0));
}

// ---------------------------------------------------------------- primitives

TEST_P(CanvasContract, BoxFillOutlineRadiusAndGradient) {
    struct Edge {
        int x, y;
        std::uint32_t colour, over;
    };
    struct Case {
        const char* name;
        Rect r;
        float radius;
        // A colour with alpha 0 draws nothing, so a plain 0 here switches off the fill or the
        // outline.
        std::uint32_t top, bottom, outline;
        std::vector<Probe> probes;
        // These go through shows() because a stroke centred on x = 100 covers 99.5 to 100.5 and
        // may leave two half-covered pixels instead of one full one.
        std::vector<Edge> edges;  // 1-unit outlines
    };
    // Two expectations are derived. Radius 100 on a 64 x 31 box shrinks to half the shorter side,
    // 15.5, which empties (102, 102) but keeps the middle of each side filled. Halfway down the
    // gradient each channel is the mean of red and blue: 0xE0 and 0x20 give 0x80, 0x30 and 0x40
    // give 0x38, 0x20 and 0xE0 give 0x80, hence 0xFF803880.
    const std::vector<Case> cases = {
        {"zero width draws nothing, not even its outline", {100, 100, 0, 50}, 0, red, red, white,
         {{100, 125, clear, 0}, {99, 125, clear, 0}, {101, 125, clear, 0}}, {}},
        {"zero height draws nothing", {100, 100, 50, 0}, 0, red, red, white,
         {{125, 100, clear, 0}, {125, 99, clear, 0}}, {}},
        {"negative width draws nothing", {100, 100, -50, 50}, 0, red, red, white,
         {{75, 125, clear, 0}, {125, 125, clear, 0}}, {}},
        {"fill only", {100, 100, 200, 100}, 0, green, green, 0,
         {{200, 150, green}, {101, 150, green}, {298, 198, green}, {98, 150, clear, 0}, {200, 202, clear, 0}}, {}},
        {"outline only", {100, 100, 200, 100}, 0, 0, 0, red,
         {{103, 150, clear, 0}, {200, 150, clear, 0}, {200, 103, clear, 0}},
         {{100, 150, red, clear}, {200, 100, red, clear}, {300, 150, red, clear}, {200, 200, red, clear}}},
        {"alpha-0 colours draw nothing", {100, 100, 200, 100}, 10, 0x00FFFFFFu, 0x00FFFFFFu, 0x00FF0000u,
         {{200, 150, clear, 0}, {100, 150, clear, 0}, {99, 150, clear, 0}}, {}},
        {"radius 0 gives square corners", {100, 100, 64, 31}, 0, green, green, 0,
         {{101, 101, green}, {162, 129, green}}, {}},
        {"radius larger than half a side is clamped to round ends", {100, 100, 64, 31}, 100, green, green, 0,
         {{101, 101, clear, 0}, {102, 102, clear, 0}, {162, 129, clear, 0}, {102, 115, green}, {131, 101, green},
          {161, 115, green}},
         {}},
        {"gradient runs from the top colour to the bottom colour", {100, 100, 200, 200}, 0, red, blue, 0,
         {{200, 101, red, 6}, {200, 298, blue, 6}, {200, 200, 0xFF803880u, 8}}, {}},
        {"equal colours give a flat fill", {100, 100, 200, 200}, 0, blue, blue, 0, {{200, 101, blue}, {200, 298, blue}}, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A new store for each case, so that the pixels of one box cannot satisfy or spoil the
        // probes of the next.
        Canvas& c = fresh();
        c.scene(0);
        c.box(k.r, k.radius, k.top, k.bottom, k.outline);
        for (const Probe& p : k.probes) EXPECT_TRUE(pixelIs(p.x, p.y, p.colour, p.tolerance));
        for (const Edge& e : k.edges) EXPECT_TRUE(shows(e.x, e.y, e.colour, e.over));
    }
}

TEST_P(CanvasContract, BoxOutlineIsOneUnitWideAndDrawnOverTheFill) {
    // At scale 2 the outline on the left edge (logical x 100) covers device x 199 to 201.
    Canvas& c = fresh(noArtwork, 3200, 1600);
    c.scene(0);
    c.box({100, 100, 200, 100}, 0, green, green, red);
    // This pixel proves the drawing order: the fill also begins at device x 200, so a fill drawn
    // last would turn it green.
    EXPECT_TRUE(pixelIs(200, 300, red));
    EXPECT_TRUE(pixelIs(202, 300, green));
    EXPECT_TRUE(pixelIs(400, 300, green));
    EXPECT_TRUE(pixelIs(197, 300, clear, 0));
}

TEST_P(CanvasContract, LineHasTheGivenWidthAndFlatEnds) {
    Canvas& c = fresh();
    c.scene(0);
    // Width 4 around y 200 covers 198 to 202, so rows 199 and 201 lie inside and rows 196 and 203
    // outside.
    c.line(100, 200, 300, 200, red, 4);
    for (const Probe& p : std::vector<Probe>{
             {200, 199, red}, {200, 201, red}, {101, 200, red}, {298, 200, red},
             {200, 196, clear}, {200, 203, clear}, {97, 200, clear}, {302, 200, clear}}) {
        EXPECT_TRUE(pixelIs(p.x, p.y, p.colour, p.colour == clear ? 0 : 4));
    }
}

TEST_P(CanvasContract, EllipseIsInscribedFilledAndOutlined) {
    Canvas& c = fresh();
    c.scene(0);
    c.ellipse({100, 100, 200, 100}, green, green, 0);
    c.ellipse({400, 100, 200, 100}, 0, 0, red);
    c.ellipse({700, 100, 200, 200}, red, blue, 0);
    // Filled and inscribed: the corners of r stay empty.
    for (const Probe& p : std::vector<Probe>{{200, 150, green}, {103, 150, green}, {103, 103, clear, 0}, {297, 197, clear, 0}}) {
        EXPECT_TRUE(pixelIs(p.x, p.y, p.colour, p.tolerance));
    }
    // Outline only: a ring touching the middle of each side of r, nothing inside.
    EXPECT_TRUE(pixelIs(500, 150, clear, 0));
    EXPECT_TRUE(pixelIs(403, 103, clear, 0));
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{400, 150}, {500, 100}, {600, 150}, {500, 200}}) {
        EXPECT_TRUE(shows(x, y, red));
    }
    // Vertical gradient.
    EXPECT_TRUE(pixelIs(800, 103, red, 12));
    EXPECT_TRUE(pixelIs(800, 296, blue, 12));
}

TEST_P(CanvasContract, ArcAnglesTurnClockwiseFromPositiveX) {
    // Circle of radius 100 around (400, 400); the probes sit on it at 45-degree points.
    const Rect r{300, 300, 200, 200};
    // At 45 degrees the offset from the centre is 100 * 0.707, about 71, hence 471 and 329. Since
    // y grows downwards, a sweep from 0 to 90 passes the lower right.
    const Probe lowerRight{471, 471, red}, upperRight{471, 329, red}, upperLeft{329, 329, red}, lowerLeft{329, 471, red};
    const Probe bottom{400, 500, red};
    struct Case {
        float start, sweep;
        std::vector<Probe> drawn, empty;
    };
    // In the last case -225 is the same direction as 135, the lower left. The sweep runs over the
    // left, top and right to 45, so only the quarter around the bottom stays open. The two lower
    // probes sit exactly on the ends of the arc and are not listed.
    const std::vector<Case> cases = {
        {0, 90, {lowerRight}, {upperRight, upperLeft, lowerLeft}},
        {0, -90, {upperRight}, {lowerRight, upperLeft, lowerLeft}},
        {180, 90, {upperLeft}, {upperRight, lowerRight, lowerLeft}},
        {-225, 270, {upperLeft, upperRight}, {bottom}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE("start " + std::to_string(k.start) + " sweep " + std::to_string(k.sweep));
        Canvas& c = fresh();
        c.scene(0);
        c.arc(r, k.start, k.sweep, red, 6);
        for (const Probe& p : k.drawn) EXPECT_TRUE(pixelIs(p.x, p.y, red, 8));
        for (const Probe& p : k.empty) EXPECT_TRUE(pixelIs(p.x, p.y, clear, 0));
        // The arc is a stroke only: no filling and no spokes to the centre.
        EXPECT_TRUE(pixelIs(400, 400, clear, 0));
    }
}

// ---------------------------------------------------------------- text

TEST_P(CanvasContract, TextAlignsLeftCentredOrRight) {
    const Rect r{100, 100, 900, 60};
    const double middle = r.x + r.w / 2;
    struct Case {
        int align;
        const char* name;
    };
    for (const Case& k : std::vector<Case>{{0, "left"}, {1, "centre"}, {2, "right"}, {7, "unknown means left"}}) {
        SCOPED_TRACE(k.name);
        Canvas& c = fresh();
        c.scene(0);
        c.text("NORVIK", r, 24, white, false, k.align);
        // The window is larger than r, so ink that leaves the rectangle is still found and fails
        // the bounds below.
        const Ink ink = inkIn(0, 90, 1100, 170);
        ASSERT_GT(ink.count, 0);
        EXPECT_GE(ink.left, 100);
        EXPECT_LT(ink.right, 1000);
        if (k.align == 1) {
            EXPECT_NEAR((ink.left + ink.right) / 2.0, middle, 8);
        } else if (k.align == 2) {
            EXPECT_GT(ink.right, 1000 - 12);
        } else {
            EXPECT_LT(ink.left, 100 + 12);
            // Text that fills the rectangle would pass the left check under any alignment; ending
            // before the middle, 550, shows that there was room to shift it.
            EXPECT_LT(ink.right, middle);
        }
    }
}

TEST_P(CanvasContract, TextIsVerticallyCentredAndScaledWithThePanel) {
    struct Case {
        int width, height;
        Rect r;
        double centreY, capHeight;
    };
    // The same logical text at scale 1 and at scale 0.5.
    for (const Case& k : std::vector<Case>{{1600, 800, {100, 100, 400, 200}, 200, 28}, {800, 400, {100, 100, 400, 200}, 100, 14}}) {
        SCOPED_TRACE(std::to_string(k.width));
        Canvas& c = fresh(noArtwork, k.width, k.height);
        c.scene(0);
        c.text("NORVIK", k.r, 40, white, false, alignLeft);
        const Ink ink = inkIn(0, 0, k.width / 2, k.height / 2);
        ASSERT_GT(ink.count, 0);
        EXPECT_NEAR((ink.top + ink.bottom) / 2.0, k.centreY, k.capHeight / 4);
        // The bottom is the last inked row, so the height needs the + 1. The margin of 30 %
        // accepts 19.6 to 36.4 for 28, enough for different fonts but not for text that ignores
        // the scale.
        EXPECT_NEAR(ink.bottom - ink.top + 1, k.capHeight, k.capHeight * 0.3);
    }
}

TEST_P(CanvasContract, TooLongTextStaysOnOneLineInsideItsRectangleAndEndsInAnEllipsis) {
    const Rect r{100, 100, 200, 300};
    Canvas& c = fresh();
    c.scene(0);
    // The spaces and the 300 units of height would allow wrapping, so the checks around the centre
    // line, y = 100 + 300 / 2 = 250, can tell one line from several.
    c.text("MMMMMMMM MMMMMMMM MMMMMMMM MMMMMMMM", r, 24, white, false, alignLeft);
    const Ink ink = inkIn(0, 0, 600, 500);
    ASSERT_GT(ink.count, 0);
    EXPECT_GE(ink.left, 100);
    EXPECT_LT(ink.right, 300);
    // One line, centred: no second line above or below.
    EXPECT_GT(ink.top, 250 - 24);
    EXPECT_LT(ink.bottom, 250 + 24);
    // The text runs up to the right edge, and what ends it sits low on the line like
    // the dots of an ellipsis, not a letter cut in half.
    EXPECT_GT(ink.right, 300 - 40);
    // Takes the last four inked columns; the + 1 turns the inclusive bounds into the exclusive
    // ends inkIn() expects. An M there would reach above the middle of the line, and dots do not.
    const Ink end = inkIn(ink.right - 3, ink.top, ink.right + 1, ink.bottom + 1);
    EXPECT_GT(end.top, (ink.top + ink.bottom) / 2);
}

TEST_P(CanvasContract, BoldTextIsHeavier) {
    Canvas& c = fresh();
    c.scene(0);
    c.text("NORVIK", {100, 100, 400, 60}, 30, white, false, alignLeft);
    c.text("NORVIK", {100, 300, 400, 60}, 30, white, true, alignLeft);
    // Both windows have the same size and the same offset from their text, 200 units apart, so the
    // two counts can be compared directly.
    const Ink regular = inkIn(90, 90, 510, 170);
    const Ink bold = inkIn(90, 290, 510, 370);
    ASSERT_GT(regular.count, 0);
    EXPECT_GT(bold.count, regular.count * 1.15);
}

TEST_P(CanvasContract, MalformedUtf8IsDrawnInsideItsRectangle) {
    Canvas& c = fresh();
    c.scene(0);
    // 0xFF and 0xFE never occur in UTF-8, and 0xC3 opens a two-byte sequence that the string cuts
    // off. The literal is split because a B straight after \xFE would be read as another hex
    // digit.
    c.text(std::string("A\xFF\xFE" "B\xC3"), {100, 100, 300, 60}, 24, white, false, alignLeft);
    const Ink ink = inkIn(0, 0, 600, 300);
    ASSERT_GT(ink.count, 0);
    EXPECT_GE(ink.left, 100);
    EXPECT_LT(ink.right, 400);
}

// ---------------------------------------------------------------- images

TEST_P(CanvasContract, ImageIdsWithAndWithoutArtwork) {
    const Rect r{200, 100, 300, 400};
    struct Case {
        const char* name;
        ArtworkSet artwork;
        std::uint32_t id;
        bool available;
    };
    const std::vector<Case> cases = {
        {"background query with artwork", fullArtwork, 0, true},
        {"background query without artwork", noArtwork, 0, false},
        {"release fader cap with artwork", fullArtwork, 3, true},
        {"release fader cap without artwork", noArtwork, 3, false},
        {"release fader cap missing from the artwork", fullArtwork & ~(1u << 3), 3, false},
        {"knob", fullArtwork, 1, true},
        {"empty slot", fullArtwork, 6, false},
        {"last empty slot", fullArtwork, 15, false},
        {"invalid id", fullArtwork, 16, false},
        {"huge id", fullArtwork, 0xFFFFFFFFu, false},
    };
    // r spans x 200 to 500 and y 100 to 500. These probes lie 5 pixels outside it, the inner ones
    // at least 10 inside.
    const std::vector<std::pair<int, int>> outside = {{195, 300}, {505, 300}, {350, 95}, {350, 505}};
    const std::vector<std::pair<int, int>> inside = {{210, 110}, {490, 120}, {210, 490}, {490, 480}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Canvas& c = fresh(k.artwork);
        c.scene(0);
        // Outside pixels are stored first, then inside ones; the checks below walk the list with i
        // in that same order, so the two must stay in step.
        std::vector<std::uint32_t> before;
        for (const auto& [x, y] : outside) before.push_back(pixel(x, y));
        for (const auto& [x, y] : inside) before.push_back(pixel(x, y));

        EXPECT_EQ(c.image(k.id, r), k.available);

        std::size_t i = 0;
        for (const auto& [x, y] : outside) EXPECT_EQ(pixel(x, y), before[i++]);
        // Id 0 goes to the other branch even when available, because asking for the background
        // must leave the pixels as they were.
        if (k.available && k.id != 0) {
            const TestImage& img = testArtwork()[k.id];
            // The image is stretched over r, so its two colours meet at the middle, y = 100 + 400
            // / 2 = 300.
            for (const auto& [x, y] : inside) EXPECT_TRUE(pixelIs(x, y, y < 300 ? img.top : img.bottom, 8));
        } else {
            for (const auto& [x, y] : inside) EXPECT_EQ(pixel(x, y), before[i++]);
        }
    }
}

TEST_P(CanvasContract, ImageFollowsTheLetterboxAndEachSizeIsScaledOnItsOwn) {
    const TestImage& cap = testArtwork()[3];
    // Scale 0.625, panel from y = 150: logical (160, 160, 320, 160) is device (100, 250, 200, 100).
    Canvas& c = fresh(fullArtwork & ~1u, 1000, 800);
    c.scene(0);
    ASSERT_TRUE(c.image(3, {160, 160, 320, 160}));
    // A second size of the same image elsewhere: device (500, 250, 100, 300).
    ASSERT_TRUE(c.image(3, {800, 160, 160, 480}));
    // A scaled copy remembered by id alone would draw the second image at 200 x 100 again, ending
    // at y 350, and leave (597, 547) clear. Its real height is 480 * 0.625 = 300, with the colours
    // meeting at y 400.
    for (const Probe& p : std::vector<Probe>{
             {102, 252, cap.top}, {297, 347, cap.bottom}, {97, 300, clear}, {302, 300, clear},
             {200, 247, clear}, {200, 352, clear},
             {502, 252, cap.top}, {597, 547, cap.bottom}, {550, 545, cap.bottom}, {550, 552, clear}, {602, 400, clear}}) {
        EXPECT_TRUE(pixelIs(p.x, p.y, p.colour, p.colour == clear ? 0 : 8));
    }
}

// ---------------------------------------------------------------- letterbox

TEST_P(CanvasContract, LogicalPanelIsLetterboxedOntoTheSurface) {
    struct Case {
        int width, height;
        int left, top, right, bottom;  // device rectangle of the logical panel
    };
    const std::vector<Case> cases = {
        {1000, 800, 0, 150, 1000, 650},
        {1600, 1000, 0, 100, 1600, 900},
        {2000, 800, 200, 0, 1800, 800},
        {800, 400, 0, 0, 800, 400},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.width) + "x" + std::to_string(k.height));
        Canvas& c = fresh(noArtwork, k.width, k.height);
        c.scene(0);
        c.box({0, 0, 1600, 800}, 0, green, green, 0);
        const int midX = (k.left + k.right) / 2, midY = (k.top + k.bottom) / 2;
        EXPECT_TRUE(pixelIs(k.left + 1, midY, green));
        EXPECT_TRUE(pixelIs(k.right - 2, midY, green));
        EXPECT_TRUE(pixelIs(midX, k.top + 1, green));
        EXPECT_TRUE(pixelIs(midX, k.bottom - 2, green));
        // Bars are probed only where they exist; without one, left - 2 or right + 1 would be off
        // the surface.
        if (k.left > 0) { EXPECT_TRUE(pixelIs(k.left - 2, midY, clear, 0)); }
        if (k.right < k.width) { EXPECT_TRUE(pixelIs(k.right + 1, midY, clear, 0)); }
        if (k.top > 0) { EXPECT_TRUE(pixelIs(midX, k.top - 2, clear, 0)); }
        if (k.bottom < k.height) { EXPECT_TRUE(pixelIs(midX, k.bottom + 1, clear, 0)); }
    }
}

TEST_P(CanvasContract, WidthsScaleWithThePanel) {
    // At scale 0.5 a line 8 units wide is 4 pixels wide, centred on device y 200.
    Canvas& c = fresh(noArtwork, 800, 400);
    c.scene(0);
    c.line(200, 400, 1400, 400, red, 8);
    EXPECT_TRUE(pixelIs(400, 199, red));
    EXPECT_TRUE(pixelIs(400, 201, red));
    EXPECT_TRUE(pixelIs(400, 196, clear, 0));
    EXPECT_TRUE(pixelIs(400, 203, clear, 0));
    // The ends scale as well: x 200 becomes 100, so 98 is before the start of the line.
    EXPECT_TRUE(pixelIs(98, 200, clear, 0));
}

// ---------------------------------------------------------------- scenes

TEST_P(CanvasContract, SceneReportsChangesAndRestoresTheBaseOnlyThen) {
    Canvas& c = fresh();
    // The largest id is used because a store that marked "no scene yet" with a reserved id could
    // mistake it for the current scene.
    EXPECT_TRUE(c.scene(0xFFFFFFFFu)) << "the first scene of a new store is a change, whatever its id";
    c.box({100, 100, 100, 100}, 0, red, red, 0);

    Canvas& same = frame();
    EXPECT_FALSE(same.scene(0xFFFFFFFFu));
    EXPECT_TRUE(pixelIs(150, 150, red)) << "an unchanged scene keeps the last frame";

    Canvas& other = frame();
    EXPECT_TRUE(other.scene(1));
    EXPECT_TRUE(pixelIs(150, 150, clear, 0)) << "a new scene starts from the base image";
    EXPECT_FALSE(other.scene(1));
    EXPECT_TRUE(other.scene(2));
    // Only the latest scene counts: 1 was shown before, but 2 has replaced it, so going back is a
    // change.
    EXPECT_TRUE(other.scene(1));
}

TEST_P(CanvasContract, SceneChangeAndResizeForgetLayerKeys) {
    const Rect r{100, 100, 50, 50};
    Canvas& c = fresh();
    c.scene(0);
    ASSERT_TRUE(c.layer(5, r, 42));
    c.endLayer();
    // A false answer opens no layer, so no endLayer() belongs to it.
    EXPECT_FALSE(c.layer(5, r, 42));

    EXPECT_TRUE(c.scene(1));
    EXPECT_TRUE(c.layer(5, r, 42)) << "after a scene change";
    c.endLayer();

    // A new device size rebuilds the store: no scene is current and no key is known.
    Canvas& wider = frame(1601, 800);
    // Scene 1 was already current, so only a rebuilt store can report a change here. One extra
    // pixel of width leaves the scale at min(1601 / 1600, 1) = 1, which shows that the device size
    // counts and not the scale.
    EXPECT_TRUE(wider.scene(1));
    EXPECT_TRUE(wider.layer(5, r, 42)) << "after a resize";
    wider.endLayer();

    Canvas& same = frame(1601, 800);
    EXPECT_FALSE(same.scene(1));
    EXPECT_FALSE(same.layer(5, r, 42)) << "keys outlive the frame";
}

// ---------------------------------------------------------------- layers

TEST_P(CanvasContract, LayerKeysDecideWhetherToRedraw) {
    struct Step {
        std::uint32_t id;
        std::uint64_t key;
        bool redraw;
    };
    // Each id up to 127 remembers its latest key only: 43 replaces 42 for id 5, so 42 must redraw,
    // while id 6 does not disturb it. The first use of key 0 must redraw too, so an untouched slot
    // may not pass for a stored zero. From 128 on nothing is remembered and every call redraws.
    const std::vector<Step> steps = {
        {5, 42, true},  {5, 42, false}, {5, 43, true},  {5, 42, true},  {6, 42, true},  {5, 42, false},
        {0, 0, true},   {0, 0, false},  {127, 9, true}, {127, 9, false}, {128, 9, true}, {128, 9, true},
        {200, 1, true}, {200, 1, true}, {0xFFFFFFFFu, 1, true}, {0xFFFFFFFFu, 1, true},
    };
    // A pointer, because the loop moves on to the canvas that each new frame() returns.
    Canvas* c = &fresh();
    c->scene(0);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        // Every other step starts a new frame on the same store.
        if (i % 2 != 0) {
            c = &frame();
            // This must report no change, since a changed scene would forget the keys the next
            // step relies on.
            EXPECT_FALSE(c->scene(0));
        }
        const bool redraw = c->layer(steps[i].id, {10, 10, 20, 20}, steps[i].key);
        EXPECT_EQ(redraw, steps[i].redraw);
        if (redraw) c->endLayer();
    }
}

TEST_P(CanvasContract, LayerRestoresTheBaseUnderItsGrownRectangleAndClipsToIt) {
    Canvas& c = fresh();
    c.scene(0);
    // Paints over the base, so that wherever the layer restores it the clear colour stands out
    // against red.
    c.box({0, 0, 1600, 800}, 0, red, red, 0);
    // Device rectangle (400.5, 300.5)-(600.5, 400.5) grown by 2 and rounded outwards: 398..602 x 298..402.
    ASSERT_TRUE(c.layer(5, {400.5f, 300.5f, 200, 100}, 1));
    // 400.5 - 2 rounds down to 398, and 600.5 + 2 rounds up to an exclusive edge of 603, so 602 is
    // the last restored column and 603 stays red.
    for (const Probe& p : std::vector<Probe>{
             {398, 350, clear}, {602, 350, clear}, {500, 298, clear}, {500, 402, clear}, {500, 350, clear},
             {397, 350, red}, {603, 350, red}, {500, 297, red}, {500, 403, red}}) {
        EXPECT_TRUE(pixelIs(p.x, p.y, p.colour, 0));
    }
    c.box({0, 0, 1600, 800}, 0, green, green, 0);
    // The clip is tighter than the restored area: drawing stops at the rectangle itself, 400.5 to
    // 600.5. Pixels 399 and 601 therefore keep the base, and 397 keeps the red from before the
    // layer.
    for (const Probe& p : std::vector<Probe>{
             {402, 302, green}, {598, 398, green}, {399, 350, clear}, {601, 350, clear}, {397, 350, red}, {10, 10, red}}) {
        EXPECT_TRUE(pixelIs(p.x, p.y, p.colour));
    }
    c.endLayer();
    c.box({10, 10, 20, 20}, 0, blue, blue, 0);
    EXPECT_TRUE(pixelIs(20, 20, blue)) << "endLayer removes the clip";

    // An unchanged key keeps the layer's pixels in the next frame.
    Canvas& next = frame();
    EXPECT_FALSE(next.scene(0));
    EXPECT_FALSE(next.layer(5, {400.5f, 300.5f, 200, 100}, 1));
    EXPECT_TRUE(pixelIs(500, 350, green));
}

TEST_P(CanvasContract, LayersAtTheSurfaceEdgeAreClipped) {
    Canvas& c = fresh();
    c.scene(0);
    c.box({0, 0, 1600, 800}, 0, red, red, 0);
    ASSERT_TRUE(c.layer(200, {0, 0, 100, 100}, 0));
    c.endLayer();
    ASSERT_TRUE(c.layer(201, {1550, 750, 100, 100}, 0));
    c.endLayer();
    ASSERT_TRUE(c.layer(202, {-50, 300, 100, 100}, 0));
    c.endLayer();
    // Each rectangle grows by 2 and is then cut at the surface: the first ends before 102, the
    // second starts at 1548 and the third ends before 52.
    for (const Probe& p : std::vector<Probe>{{0, 0, clear}, {101, 101, clear}, {1599, 799, clear}, {1548, 748, clear}, {1547, 747, red}, {102, 102, red},
                                             {0, 350, clear}, {51, 350, clear}, {800, 400, red}, {1546, 700, red}}) {
        EXPECT_TRUE(pixelIs(p.x, p.y, p.colour, 0));
    }
}

TEST_P(CanvasContract, BeginResetsTheClipOfAnEarlierFrame) {
    Canvas& c = fresh();
    c.scene(0);
    ASSERT_TRUE(c.layer(5, {100, 100, 10, 10}, 1));
    // The layer is still open here, and its clip would confine the box to a few pixels unless
    // begin() drops it.
    c.begin(1600, 800, 1600, 800);
    c.box({0, 0, 1600, 800}, 0, green, green, 0);
    EXPECT_TRUE(pixelIs(800, 400, green));
}

// ---------------------------------------------------------------- misuse

TEST_P(CanvasContract, OpeningALayerClosesTheOpenOne) {
    Canvas& c = fresh();
    c.scene(0);
    ASSERT_TRUE(c.layer(200, {100, 100, 100, 100}, 0));
    ASSERT_TRUE(c.layer(201, {500, 100, 100, 100}, 0));
    c.box({0, 0, 1600, 800}, 0, green, green, 0);
    // The box reached only the second layer. Had the first stayed open its clip would matter here,
    // but this area shows just the restored base.
    EXPECT_TRUE(pixelIs(150, 150, clear, 0));
    EXPECT_TRUE(pixelIs(550, 150, green, 0));
    c.endLayer();
    // Nothing is open any more, so this extra call must change nothing; the box below still has to
    // reach the whole panel.
    c.endLayer();
    c.box({0, 0, 1600, 800}, 0, green, green, 0);
    EXPECT_TRUE(pixelIs(150, 150, green, 0));
}

TEST_P(CanvasContract, ArcSweepsBeyondOneTurnDrawTheWholeEllipse) {
    Canvas& c = fresh();
    c.scene(0);
    c.arc({300, 300, 200, 200}, 30, 720, white, 6);
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{500, 400}, {400, 500}, {300, 400}, {400, 300}}) {
        // The comparisons add up as 0 or 1, so 500 becomes 499. Pixels 300 and 499 then span 300
        // to 301 and 499 to 500, equally far from the centre at 400.
        EXPECT_FALSE(pixelIs(x - (x == 500), y - (y == 500), clear, 0)) << x << "," << y;
    }
    EXPECT_TRUE(pixelIs(400, 400, clear, 0));
}

} // namespace norvik::testing
