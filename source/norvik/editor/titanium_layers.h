#pragma once

// The cached layers of the artwork panel, in drawing order. Each layer names the model
// quantities its content key is made of and paints its content in artwork pixels
// (through a ReferenceCanvas). Surface::drawTitanium walks them; internal to the editor
// layer.

#include "norvik/editor/canvas.h"
#include "norvik/editor/layer_hash.h"

#include <cstdint>
#include <span>

namespace norvik {
class Surface;
}

namespace norvik::titanium {

struct Layer {
    std::uint32_t id;
    Rect rect;  // artwork pixels
    int arg;    // band of an EQ knob layer, 0 for the others
    // Adds the layer's own quantities to its key; focus and hover are already in it.
    void (*keyInputs)(const Surface& surface, int arg, LayerHash& key);
    void (*paint)(const Surface& surface, int arg, Canvas& artwork);
};

// The panel's sections, left to right; together they are the table in drawing order.
std::span<const Layer> inputAndEqLayers();           // 1 ... 14
std::span<const Layer> thresholdAndReleaseLayers();  // 20 ... 25
std::span<const Layer> ditherAndSettingsLayers();    // 30 ... 43
std::span<const Layer> outputLayers();               // 50 ... 53

// Pixel row, out of 445, of a meter's hold line: -1 below -48 dBFS (no line), else
// the integer part of 445 times the hold's place on the -48 ... 0 dB scale. NaN has no line.
int holdRow(double hold);

// A key input with nothing to add.
inline void noInputs(const Surface&, int, LayerHash&) {}

} // namespace norvik::titanium
