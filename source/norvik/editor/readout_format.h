#pragma once

// Text rules shared by every numeric read-out and label of the editor panel.
// Internal to the editor layer (painters and panel renderer).

#include <string>

namespace norvik::paint {

// Most decimals a read-out prints; larger requests are limited to it.
inline constexpr int maxReadoutDecimals = 9;

// Lowest level in dB a read-out shows, and what a silent level reads before limiting.
inline constexpr double readoutFloorDb = -96.0;
inline constexpr double silentLevelDb = -160.0;

// Prints `value` as formatNumber does ("%.*f", magnitudes below 1e-5 and results that
// round to zero without a minus sign), with the decimals limited to 0..9. A meter
// read-out that is not finite has no reading and prints as "--".
std::string formatReadout(double value, int decimals);

// Level in dB for a read-out: 20 log10(level) above 1e-8, else -160, then at least -96.
// NaN reads as silence.
double readoutDb(double level);

} // namespace norvik::paint
