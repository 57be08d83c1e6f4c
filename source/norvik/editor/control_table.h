#pragma once

#include "norvik/editor/control.h"

#include <vector>

namespace norvik {

// Number of controls in the panel's fixed table.
inline constexpr int panelControlCount = 46;

// Room the editor reserves for its controls.
inline constexpr int panelControlCapacity = 80;

// Panel artwork pixels to logical units in single precision, multiplying before
// dividing so that every control lands on the same logical rect on every platform.
Rect artworkToLogicalRect(float x, float y, float w, float h);

// Appends the panel's controls in focus order, which is also the hit-test priority.
void appendPanelControls(std::vector<Control>& controls);

} // namespace norvik
