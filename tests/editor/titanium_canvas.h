#pragma once

#include "norvik/editor/canvas.h"
#include "norvik/editor/surface.h"
#include "shape_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace titaniumtest {

using norvik::Rect;

// A recording canvas with the whole artwork available that also notes every layer it
// opened, so a test can ask which layers a frame repainted and what each one drew.
class PanelCanvas : public norvik::testing::ShapeCanvas {
public:
    struct Opened {
        std::uint32_t id;
        Rect rect;
        std::uint64_t key;
        bool redraw;
        std::size_t call;  // index of the layer call in `calls`
    };
    std::vector<Opened> opened;

    // Every box with the layer it was drawn in (noLayer outside any layer).
    static constexpr std::uint32_t noLayer = 0xffffffffu;
    struct LayerBox {
        std::uint32_t layer;
        Box box;
    };
    std::vector<LayerBox> layerBoxes;

    PanelCanvas() { images = {0, 1, 2, 3, 4, 5}; }

    bool layer(std::uint32_t id, Rect r, std::uint64_t key) override {
        const bool redraw = ShapeCanvas::layer(id, r, key);
        opened.push_back({id, r, key, redraw, calls.size() - 1});
        if (redraw) open_ = id;
        return redraw;
    }
    void endLayer() override {
        ShapeCanvas::endLayer();
        open_ = noLayer;
    }
    void box(Rect r, float radius, std::uint32_t top, std::uint32_t bottom, std::uint32_t outline) override {
        ShapeCanvas::box(r, radius, top, bottom, outline);
        layerBoxes.push_back({open_, boxes.back()});
    }

    // Draws one frame after forgetting what the previous frame recorded; the layer keys
    // stay remembered, as in a backing store.
    void frame(const norvik::Surface& surface) {
        calls.clear();
        opened.clear();
        boxes.clear();
        lines.clear();
        texts.clear();
        ellipses.clear();
        arcs.clear();
        layerBoxes.clear();
        surface.drawTitanium(*this);
    }

    std::vector<std::uint32_t> repainted() const {
        std::vector<std::uint32_t> ids;
        for (const auto& o : opened) {
            if (o.redraw) ids.push_back(o.id);
        }
        return ids;
    }

    const Opened* find(std::uint32_t id) const {
        for (const auto& o : opened) {
            if (o.id == id) return &o;
        }
        return nullptr;
    }

    // What a repainted layer drew: the calls after its layer call up to its endLayer.
    std::vector<std::string> content(std::uint32_t id) const {
        const Opened* o = find(id);
        if (o == nullptr || !o->redraw) return {};
        std::vector<std::string> out;
        for (std::size_t i = o->call + 1; i < calls.size() && calls[i] != "endLayer"; ++i) out.push_back(calls[i]);
        return out;
    }

private:
    std::uint32_t open_ = noLayer;
};

// The layer key, written out here on its own: start value, then for each quantity
// xor with llround(q * 10000) and multiply by the 64-bit FNV prime.
inline std::uint64_t keyOf(std::initializer_list<double> quantities) {
    std::uint64_t h = 0x14650fb0739d0383ull;
    for (const double q : quantities) {
        h ^= static_cast<std::uint64_t>(static_cast<std::int64_t>(std::llround(q * 10000.0)));
        h *= 0x100000001b3ull;
    }
    return h;
}

// Meter quantities of the artwork layers.
inline double lit(double level) {
    const double v = level > 1e-8 ? 20.0 * std::log10(level) + 48.0 : -112.0;
    return std::clamp(std::trunc(v), 0.0, 48.0);
}

inline double row(double hold) {
    if (hold < 0.003981071705535) return -1.0;
    const double g = std::clamp((20.0 * std::log10(hold) + 48.0) / 48.0, 0.0, 1.0);
    return std::trunc(445.0 * g);
}

inline double levelDb(double level) { return std::max(level > 1e-8 ? 20.0 * std::log10(level) : -160.0, -96.0); }

// Artwork pixels to logical units, as the panel's adapter scales them.
constexpr float s = 1600.0f / 1774.0f;

// The main-panel layers in drawing order with their rectangles in artwork pixels.
struct LayerPlace {
    std::uint32_t id;
    Rect rect;
};

inline const std::vector<LayerPlace>& mainLayers() {
    static const std::vector<LayerPlace> table = {
        {1, {94, 77, 417, 42}},       {2, {1620, 43, 73, 73}},      {3, {100, 239, 125, 465}},
        {4, {84, 713, 185, 40}},      {5, {78, 787, 199, 53}},      {6, {506, 153, 55, 55}},
        {10, {367, 214, 195, 127}},   {11, {367, 346, 195, 127}},   {12, {367, 482, 195, 127}},
        {13, {367, 616, 195, 127}},   {14, {307, 787, 250, 53}},    {20, {608, 231, 91, 529}},
        {21, {594, 768, 152, 46}},    {22, {800, 239, 111, 515}},   {23, {800, 767, 127, 44}},
        {24, {966, 300, 74, 458}},    {25, {956, 767, 100, 44}},    {30, {1110, 227, 123, 137}},
        {31, {1113, 375, 137, 180}},  {32, {1104, 682, 139, 52}},   {40, {1274, 262, 190, 53}},
        {41, {1274, 374, 190, 53}},   {42, {1274, 488, 190, 53}},   {43, {1274, 606, 190, 53}},
        {50, {1522, 239, 120, 465}},  {51, {1499, 712, 185, 42}},   {52, {1488, 787, 216, 54}},
        {53, {1646, 270, 59, 38}},
    };
    return table;
}

inline std::vector<std::uint32_t> allMainLayerIds() {
    std::vector<std::uint32_t> ids;
    for (const auto& l : mainLayers()) ids.push_back(l.id);
    return ids;
}

// Stores the normalised value that shows `plainValue` for an extra parameter.
inline void setPlainExtra(norvik::Surface& surface, std::uint32_t id, double plainValue) {
    const int index = norvik::extraIndex(id);
    surface.extraValues[static_cast<std::size_t>(index)] = norvik::normalized(static_cast<unsigned>(index), plainValue);
}

inline void setRaw(norvik::Surface& surface, ambrel::Parameter p, int raw) {
    surface.legacyValues[ambrel::index(p)] = ambrel::toNormalized(p, raw);
}

} // namespace titaniumtest
