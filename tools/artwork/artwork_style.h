#pragma once

// The look of the panel artwork: palette and the recurring surface treatments (brushed
// titanium, anodised chassis, recessed wells, engraved captions, screws). Every number
// is in artwork pixels; the canvas maps them one to one onto the image.

#include "norvik/editor/canvas.h"

#include <cstdint>
#include <string>

namespace norvik::artwork {

namespace colour {
inline constexpr std::uint32_t none = 0x00000000u;
inline constexpr std::uint32_t engraving = 0xff1f262bu;    // captions cut into the plates
inline constexpr std::uint32_t engravingLight = 0x8cffffffu;  // their lower lit edge
inline constexpr std::uint32_t displayCaption = 0xff7d9db4u;  // captions inside dark displays
inline constexpr std::uint32_t silver = 0xffdde3e7u;          // lettering on the dark header
inline constexpr std::uint32_t accent = 0xffd4efffu;          // the panel's lit blue-white
inline constexpr std::uint32_t unlitSegment = 0xff1d262du;
inline constexpr std::uint32_t unlitSegmentBottom = 0xff141b20u;
} // namespace colour

// Small deterministic noise source, so that every run paints identical pixels.
class Grain {
public:
    explicit Grain(std::uint32_t seed) : state_(seed == 0 ? 0x9e3779b9u : seed) {}
    // Uniform in 0 ... 1.
    float next();

private:
    std::uint32_t state_;
};

// Horizontal brushing over r: one hairline per pixel row with a random brightness,
// plus longer streaks. `strength` scales the contrast (1 for plates).
void brush(Canvas& canvas, Rect r, std::uint32_t seed, float strength);

// A brushed titanium section plate with its engraved title, divider and screws.
// `skipScrewTopRight` leaves the corner free for a control that sits there.
void titaniumPlate(Canvas& canvas, Rect r, const std::string& title, std::uint32_t seed, bool skipScrewTopRight);

// A caption engraved into metal: dark letters over a lit lower edge.
void engrave(Canvas& canvas, const std::string& text, Rect r, float size, int align, bool bold = false);

// An engraved line (a tick or a rule): dark with a lit lower side.
void engravedLine(Canvas& canvas, float x1, float y1, float x2, float y2, float width);

// A recess milled into the plate around r (grown by `margin`): shaded upper edge, lit lower edge.
void recess(Canvas& canvas, Rect r, float margin, float radius);

// A dark, glass-covered well (meters, displays) over r. `lip` is the colour of the
// cut-out's lit lower edge: bright on the titanium plates, subdued on the dark header.
void darkWell(Canvas& canvas, Rect r, float radius, std::uint32_t lip = 0xffe6ebeeu);

// A hex-socket screw centred on (x, y).
void screw(Canvas& canvas, float x, float y);

} // namespace norvik::artwork
