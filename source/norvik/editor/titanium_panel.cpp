// The artwork panel: the live elements over the panel artwork, each in a cached layer
// that is repainted only when the quantities it shows change, then the open overlay.

#include "norvik/editor/layer_hash.h"
#include "norvik/editor/painters.h"
#include "norvik/editor/surface.h"
#include "norvik/editor/titanium_layers.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace norvik {

namespace titanium {

int holdRow(double hold) {
    if (!(hold >= paint::titaniumHoldFloor)) return -1;
    const double g = std::clamp((20.0 * std::log10(hold) + 48.0) / 48.0, 0.0, 1.0);
    return static_cast<int>(445.0 * g);
}

} // namespace titanium

namespace {

constexpr std::uint32_t overlayLayer = 100;
constexpr Rect overlayRect{350.0f, 173.0f, 865.0f, 490.0f};  // logical units

constexpr std::uint32_t focusRing = 0xffd4efffu;
constexpr std::uint32_t hoverRing = 0x889bd8ffu;

// The ring of one control, if it is a main-panel control whose centre lies in the
// layer's rectangle; indices outside the control table have no ring.
void drawRing(const Surface& s, Canvas& artwork, Rect layerRect, std::int32_t index, std::uint32_t colour) {
    if (index < 0 || static_cast<std::size_t>(index) >= s.controls.size()) return;
    const Control& control = s.controls[static_cast<std::size_t>(index)];
    if (control.page != 0) return;
    const Rect r{control.rect.x * 1774.0f / 1600.0f, control.rect.y * 887.0f / 800.0f,
                 control.rect.w * 1774.0f / 1600.0f, control.rect.h * 887.0f / 800.0f};
    if (!layerRect.contains(r.x + 0.5f * r.w, r.y + 0.5f * r.h)) return;
    artwork.box({r.x + 1.0f, r.y + 1.0f, r.w - 2.0f, r.h - 2.0f}, 2.0f, 0x00000000u, 0x00000000u, colour);
}

// Ends a main-panel layer: the hover ring, then the focus ring, then the clip.
void finishLayer(const Surface& s, Canvas& artwork, Rect rect) {
    drawRing(s, artwork, rect, s.hover, s.hover == s.focus ? focusRing : hoverRing);
    drawRing(s, artwork, rect, s.focus, focusRing);
    artwork.endLayer();
}

void drawLayer(const Surface& s, Canvas& artwork, const titanium::Layer& layer) {
    // Focus and hover come first in every key: a ring may appear or vanish anywhere.
    LayerHash key;
    key.add(s.focus + 2.0).add(s.hover + 2.0);
    layer.keyInputs(s, layer.arg, key);
    if (!artwork.layer(layer.id, layer.rect, key.value())) return;
    layer.paint(s, layer.arg, artwork);
    finishLayer(s, artwork, layer.rect);
}

// The overlay shows every parameter and, through the oversampling limit and the EQ
// response, the host sample rate; the rate is therefore part of its key, so that a
// rate change while a page is open does not leave a stale factor or curve on screen.
std::uint64_t overlayKey(const Surface& s) {
    LayerHash key;
    for (const double v : s.legacyValues) key.add(v);
    for (const double v : s.extraValues) key.add(v);
    key.add(s.page).add(s.focus + 2.0).add(s.hover + 2.0);
    key.add(s.hostSampleRate);
    return key.value();
}

} // namespace

void Surface::drawTitanium(Canvas& canvas) const {
    ReferenceCanvas artwork(canvas);
    // While an overlay stays open over an unchanged scene, the panel behind it is frozen.
    const bool restored = artwork.scene(static_cast<std::uint32_t>(page));
    if (restored || page == 0) {
        const std::array<std::span<const titanium::Layer>, 4> sections = {
            titanium::inputAndEqLayers(), titanium::thresholdAndReleaseLayers(),
            titanium::ditherAndSettingsLayers(), titanium::outputLayers()};
        for (const auto& section : sections) {
            for (const auto& layer : section) drawLayer(*this, artwork, layer);
        }
    }
    if (page == 0) return;
    // The overlay is drawn in logical units, straight on the target canvas.
    if (canvas.layer(overlayLayer, overlayRect, overlayKey(*this))) {
        drawOverlay(canvas);
        canvas.endLayer();
    }
}

} // namespace norvik
