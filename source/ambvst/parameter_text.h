#pragma once

#include "pluginterfaces/vst/vsttypes.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace ambvst {

// Longest text taken from or given to the host: its String128.
inline constexpr std::size_t hostTextLength = 128;

// The host's UTF-16 text as ASCII, cut at 128 characters. Characters outside ASCII become
// '?', so they never match a word or a digit.
std::string asciiText(const Steinberg::Vst::TChar* text);

// How every parameter of the controller reads typed text (getParamValueByString, which
// hosts call for values typed by their users and which the offline renderer uses for
// --set). Blanks around the text are ignored. The text is either a word or label that the
// parameter itself shows ("SOFT", "On", "TPDF", "125%", "2x"; any case), or one decimal
// number and nothing else, in the parameter's plain units. A stepped parameter's number is
// its step and must be a whole number ("6.5" is refused, never taken as 6 or 7). Other
// numbers are read at the parameter's resolution: the legacy levels to the nearest 0.01 dB
// and the release to the nearest raw unit (halves away from zero), the extras as they are;
// the normalised value handed back is one the processor reads as exactly that step. No
// parameter prints a unit after its numbers, so none is read after them; a number's
// trailing text ("-6 dB", "-6,5", "0x10"), "inf" and "nan" are refused and leave the value
// alone. A number outside the parameter's range is clamped to it, as hosts expect of typed
// values; the renderer, which knows the range, refuses such numbers itself. Numbers are
// read and printed with std::from_chars / std::to_chars, never through the process locale.

// The text without the blanks around it.
std::string_view trimBlanks(std::string_view text);

// Whether two ASCII texts are equal when case is ignored (independent of the locale).
bool equalIgnoringCase(std::string_view a, std::string_view b);

// Reads text that is one decimal number and nothing else, blanks around it aside: an
// optional sign, digits with an optional point, an optional exponent, as strtod reads them
// in the "C" locale, correctly rounded on every platform. Empty for anything else: trailing
// text, hexadecimal forms, a number that is not finite (an overflow counts as infinite; an
// underflow reads as zero, as with strtod).
std::optional<double> readWholeNumber(std::string_view text);

// Whether a number is a whole number: the only numbers a stepped parameter reads (its
// steps), so that "6.5" or "1.9999999999" is refused rather than taken as a neighbour.
bool isWhole(double value);

// The value in fixed notation with the given number of decimals, as printf's "%.Nf"
// formats it in the "C" locale.
std::string fixedDecimals(double value, int decimals);

// The value as printf's "%.2f" formats it in the "C" locale.
std::string twoDecimals(double value);

// Copies ASCII text into the host's string, cut to fit and terminated.
void copyText(std::string_view text, Steinberg::Vst::String128 out);

// ASCII text as a host string, for titles given to a parameter's constructor.
std::array<Steinberg::Vst::TChar, hostTextLength> hostText(std::string_view text);

} // namespace ambvst
