#pragma once

// Values the panel renderings derive from the model rather than read directly: raw
// legacy values, plain extra values, the selected EQ bank, the oversampling factor the
// signal path really runs at and the UI scale. Internal to the editor layer.

#include "ambrel/parameters.h"

namespace norvik {

class Surface;

// Raw integer of a legacy parameter for its shown normalised value. A value that is not
// finite reads as normalised 0, so a broken mirror value never throws out of a paint.
int legacyRaw(const Surface& surface, ambrel::Parameter p);

// Plain value of the extra at `index` (an index of the extras table).
double extraPlain(const Surface& surface, int index);

// The EQ bank "EQ channel" selects: 0 Stereo, 1 Mid, 2 Side.
int eqBank(const Surface& surface);

// Number of EQ gain knobs on the main panel, top to bottom: HIGH, HI MID, LO MID, LOW.
inline constexpr int panelBandCount = 4;

// Extra index of the gain of panel band `band` (0 HIGH ... 3 LOW) in bank 0, 1 or 2.
int bandGainIndex(int bank, int band);

// The "Dynamics oversampling" choice (0 = 1x, 1 = 2x, 2 = 4x) the signal path runs at:
// the requested one limited by what the host sample rate allows.
int oversamplingChoice(const Surface& surface);

// The factor of oversamplingChoice: 1, 2 or 4.
double oversamplingFactor(const Surface& surface);

// The editor scale in percent: 75, 100, 125, 150 or 200.
double uiScalePercent(const Surface& surface);

} // namespace norvik
