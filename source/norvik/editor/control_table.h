#pragma once

#include "norvik/editor/control.h"

#include <vector>

namespace norvik {

// Number of controls in the panel's fixed table.
inline constexpr int panelControlCount = 47;

// Index of the Output Ceiling read-out, the last control of the table.
inline constexpr int ceilingControl = 46;

// The Output Ceiling read-out field on the panel artwork, in artwork pixels: beside the
// top of the right output meter, where the ceiling reads against the 0 dB end of the
// output scale. The artwork layer, the generated background and the control share it.
inline constexpr Rect ceilingField{1647.0f, 272.0f, 57.0f, 34.0f};

// Room the editor reserves for its controls.
inline constexpr int panelControlCapacity = 80;

// Panel artwork pixels to logical units in single precision, multiplying before
// dividing so that every control lands on the same logical rect on every platform.
Rect artworkToLogicalRect(float x, float y, float w, float h);

// Appends the panel's controls in focus order, which is also the hit-test priority.
void appendPanelControls(std::vector<Control>& controls);

} // namespace norvik
