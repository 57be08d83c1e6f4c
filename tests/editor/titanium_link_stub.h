#pragma once

#include "norvik/editor/canvas.h"

namespace titaniumstub {

// Calls the test-only stand-in for Surface::drawTitanium received, and the canvas of
// the last one. Reset both before a test that checks them.
extern int calls;
extern const norvik::Canvas* lastCanvas;

} // namespace titaniumstub
