#pragma once

// The pieces of the panel background, in painting order (artwork_background.cpp).

#include "norvik/editor/canvas.h"

namespace norvik::artwork {

void paintChassis(Canvas& canvas);
void paintHeader(Canvas& canvas);
void paintPlates(Canvas& canvas);
// Meter wells with their unlit segments, channel letters and dB scales.
void paintMeters(Canvas& canvas);
// Fader tracks with their scales and captions.
void paintFaders(Canvas& canvas);
// EQ dials, the dither switch and word-length rows, the settings captions.
void paintControlMarkings(Canvas& canvas);
// Recesses under every button, selector, read-out field and the power button.
void paintRecesses(Canvas& canvas);

} // namespace norvik::artwork
