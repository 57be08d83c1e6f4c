#pragma once

// Element painters of the editor panel.
//
// Internal to the editor layer: only the panel renderer (the procedural panel and the
// artwork layers) and the tests include this header. Nothing outside
// source/norvik/editor should depend on it.
//
// Every painter is a free function that draws one element through a Canvas from a
// position, a size and a value, in logical units (titaniumMeter: artwork units, through
// a ReferenceCanvas). None keeps state between calls, and none allocates apart from the
// label strings it formats.

#include "norvik/editor/canvas.h"

#include <cstdint>
#include <string>

namespace norvik::paint {

// Fixed tops of the procedural meter and scale, and of the artwork meter.
inline constexpr float meterWellTop = 232.0f;
inline constexpr float meterTop = 235.0f;
inline constexpr float titaniumMeterTop = 253.0f;

inline constexpr int meterSegments = 50;
inline constexpr int titaniumMeterSegments = 48;

// Lowest hold level the artwork meter shows (-48 dBFS).
inline constexpr double titaniumHoldFloor = 0.003981071705535;

// Section plate with its title and four corner screws.
void panel(Canvas& canvas, Rect r, const std::string& title);

// Screw head centred on (hx, hy), sitting in its socket.
void screw(Canvas& canvas, float hx, float hy);

// 50-segment column. Levels are linear amplitudes shown over -30 ... 0 dBFS, growing
// upwards, with a peak-hold bar; with `attenuation` the level is a gain reduction in dB
// (0 ... 30), the column grows downwards and `hold` is ignored.
void meter(Canvas& canvas, float x, float height, double level, double hold, bool attenuation);

// Eleven ticks labelled 0, -3, ... -30 from the meter top downwards.
void scale(Canvas& canvas, float x, float height);

// Fader groove from `top` to `bottom` with its fill and cap. `value` is normalised: the
// cap sits on `bottom` at 0 and on `top` at 1; values outside 0 ... 1 are limited to it and
// NaN reads as 0.
void fader(Canvas& canvas, float x, float top, float bottom, double value, std::uint32_t colour);

// Drop-down field; a disabled one greys its label and has no chevron.
void selector(Canvas& canvas, Rect r, const std::string& label, bool enabled);

// 48-segment column drawn over the panel artwork (artwork units). Only lit segments are
// drawn; one segment per dB from -48 to 0 dBFS, or per dB of reduction with `attenuation`.
void titaniumMeter(Canvas& canvas, float x, float height, double level, double hold, bool attenuation);

// Segments titaniumMeter lights for a level; also the quantity the artwork layers hash.
int titaniumLitSegments(double level, bool attenuation);

// Two-state push-button face with a centred label. A dimmed button (one whose function
// is unavailable, such as the M/S bank button on a mono track) keeps its face and state
// but draws its border, top highlight and label in muted colours.
void pushButton(Canvas& canvas, Rect r, const std::string& label, bool active, bool dimmed = false);

// Label colour of an inactive push-button.
inline constexpr std::uint32_t pushButtonInk = 0xffe8e7deu;

// Which ends of an arrow label's arrow carry a head.
enum class ArrowHeads { forward, both };

// Label "from", arrow, "to", centred in r; the letters are set at text size `size`. The
// arrow is drawn from lines, not set as a glyph, so the label reads the same in every
// face, also in one without arrow characters (which would show a missing-glyph box).
void arrowLabel(Canvas& canvas, Rect r, const std::string& from, const std::string& to, float size,
                std::uint32_t colour, ArrowHeads heads);

// Rotary knob centred on (cx, cy) with a value arc and a pointer for a normalised value,
// limited to 0 ... 1 like the fader's (NaN reads as 0). The pointer turns clockwise from
// 135 degrees at 0 to 405 degrees at 1.
void rotaryKnob(Canvas& canvas, float cx, float cy, double value);

// Line along the ray from (cx, cy) at `degrees` (clockwise from +x), from radius r0 to r1:
// knob ticks and pointers, gear spokes.
void spoke(Canvas& canvas, float cx, float cy, double degrees, float r0, float r1, std::uint32_t colour,
           float width);

// Dark field behind a numeric read-out; the caller draws the text into the same rect.
void readoutBox(Canvas& canvas, Rect r);

// Colour with its alpha byte replaced.
constexpr std::uint32_t withAlpha(std::uint32_t colour, std::uint32_t alpha) {
    return (alpha << 24) | (colour & 0x00FFFFFFu);
}

} // namespace norvik::paint
