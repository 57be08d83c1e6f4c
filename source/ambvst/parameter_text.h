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

// Reads the decimal number at the start of text as strtod does in the "C" locale: leading
// blanks skipped, an optional sign, digits with an optional point and exponent, trailing
// text ignored. The process locale never changes the decimal point, and every platform
// gives the same, correctly rounded value. Hexadecimal forms are not decimal numbers: "0x10"
// reads as 0. Empty when no character forms a number or the number is not finite (an
// overflow counts as infinite; an underflow reads as zero, as with strtod).
std::optional<double> readNumber(std::string_view text);

// The value as printf's "%.2f" formats it in the "C" locale.
std::string twoDecimals(double value);

// Copies ASCII text into the host's string, cut to fit and terminated.
void copyText(std::string_view text, Steinberg::Vst::String128 out);

// ASCII text as a host string, for titles given to a parameter's constructor.
std::array<Steinberg::Vst::TChar, hostTextLength> hostText(std::string_view text);

} // namespace ambvst
