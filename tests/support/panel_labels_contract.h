#pragma once

// Panel labels as each canvas backend renders them, in its own fonts: the A/B copy
// button's arrow and the read-outs whose fields are narrowest. A backend joins by
// instantiating the suite next to its CanvasContract instantiation, with the same
// backend factory, and by compiling panel_labels_contract.cpp into that program.

#include "support/canvas_contract.h"

namespace norvik::testing {

class PanelLabels : public CanvasContract {};

} // namespace norvik::testing
