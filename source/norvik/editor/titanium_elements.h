#pragma once

// Recurring elements of the artwork panel: read-out fields, buttons and selectors drawn
// over the panel artwork. Every number is in artwork pixels; callers draw through a
// ReferenceCanvas. Internal to the editor layer.

#include "norvik/editor/canvas.h"

#include <cstdint>
#include <string>

namespace norvik::paint {

// Image slots of the panel artwork (Canvas::image).
enum ArtworkImage : std::uint32_t {
    panelBackgroundImage = 0,
    knobImage = 1,
    thresholdCapImage = 2,
    releaseCapImage = 3,
    plateImage = 4,
    powerButtonImage = 5,
};

inline constexpr std::uint32_t titaniumInk = 0xfff5faffu;    // read-outs, labels, lit segments
inline constexpr std::uint32_t titaniumAccent = 0xffd4efffu;  // active labels, pointers, chevrons

inline constexpr float titaniumReadoutSize = 22.0f;
inline constexpr float titaniumButtonLabelSize = 19.0f;

// The Output Ceiling's read-out is narrow: "-30.00" fits it at this size also in the wider
// faces that stand in for the panel font (GDI+ pads a measured string by a sixth of its
// size on each side).
inline constexpr float titaniumCeilingReadoutSize = 17.0f;

// Dark read-out field over r with its text centred.
void titaniumReadout(Canvas& canvas, Rect r, const std::string& text, float size = titaniumReadoutSize);

// Button on the display plate image stretched to r; an active one is lit and underlined
// at its top. The label is centred, in the accent colour when active, else white.
void titaniumButton(Canvas& canvas, Rect r, const std::string& label, bool active);

// The same with the label in a colour of the caller's choosing.
void titaniumButton(Canvas& canvas, Rect r, const std::string& label, bool active, std::uint32_t labelColour);

// Selector label, left-aligned in r: 22 units high, or 17 when it has 7 characters or
// more so that the long labels fit the plate.
void titaniumSelectorLabel(Canvas& canvas, Rect r, const std::string& label);

// Drop-down chevron whose left end is at x0, hanging from the top y of its layer.
void titaniumChevron(Canvas& canvas, float x0, float layerTop);

} // namespace norvik::paint
