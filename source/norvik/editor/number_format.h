#pragma once

#include <string>

namespace norvik {

// Read-outs are printed with "%.*f" into a buffer of this many characters (with the
// terminating zero); longer results are cut.
inline constexpr int numberTextCapacity = 80;

// Appends value printed with `decimals` digits after the point ("%.*f"). A value
// whose magnitude is below 1e-5 prints as 0, and a result that rounds to zero is
// printed without a minus sign, so no read-out ever shows "-0" or "-0.0".
// A negative `decimals` counts as 0. A value that is not finite prints as 0: no
// legitimate read-out has one, and the C library spells them differently on each
// platform.
void appendNumber(std::string& text, double value, int decimals);

// The same, as a new string.
std::string formatNumber(double value, int decimals);

} // namespace norvik
