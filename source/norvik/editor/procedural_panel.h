#pragma once

// The procedural panel: the whole editor drawn from canvas primitives and the element
// painters, used whenever the canvas has no panel artwork. Internal to the editor layer.

#include "norvik/editor/canvas.h"

#include <cstdint>

namespace norvik {

class Surface;

// Paints the complete panel after `begin`, followed by its epilogue: the focus ring, the
// open overlay page and the hint line. It caches nothing and uses neither scenes nor
// layers: every frame overdraws the whole panel, starting with the chassis.
void drawProceduralPanel(const Surface& surface, Canvas& canvas);

namespace procedural {

// Ink of the texts engraved into the plates, and the lit accent of displays and read-outs.
inline constexpr std::uint32_t engraving = 0xff100f0cu;
inline constexpr std::uint32_t accent = 0xffd4efffu;
inline constexpr std::uint32_t ivory = 0xffe8e7deu;
inline constexpr std::uint32_t muted = 0xffbcc1b9u;
inline constexpr std::uint32_t noColour = 0x00000000u;

// The sections of the panel, in drawing order.
void drawChassis(Canvas& canvas);
void drawHeader(const Surface& surface, Canvas& canvas);
void drawSectionPlates(Canvas& canvas);
void drawInputSection(const Surface& surface, Canvas& canvas);
void drawEqSection(const Surface& surface, Canvas& canvas);
void drawThresholdSection(const Surface& surface, Canvas& canvas);
void drawAttenuationSection(const Surface& surface, Canvas& canvas);
void drawDitherSection(const Surface& surface, Canvas& canvas);
void drawSettingsSection(const Surface& surface, Canvas& canvas);
void drawOutputSection(const Surface& surface, Canvas& canvas);
void drawBottomStrip(const Surface& surface, Canvas& canvas);
void drawMakerCaption(Canvas& canvas);

// Keyboard focus ring, open overlay page and hint line, drawn over the finished panel.
void drawEpilogue(const Surface& surface, Canvas& canvas);

} // namespace procedural

} // namespace norvik
