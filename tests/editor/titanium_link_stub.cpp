// TEST-ONLY stand-in for Surface::drawTitanium, so that this program links Surface::draw
// while the artwork rendering lives elsewhere. It draws nothing and only records that
// it was called. Delete this file (and titanium_link_stub.h) when the real
// drawTitanium joins the editor library.
#include "titanium_link_stub.h"

#include "norvik/editor/surface.h"

namespace titaniumstub {
int calls = 0;
const norvik::Canvas* lastCanvas = nullptr;
} // namespace titaniumstub

void norvik::Surface::drawTitanium(Canvas& canvas) const {
    ++titaniumstub::calls;
    titaniumstub::lastCanvas = &canvas;
}
