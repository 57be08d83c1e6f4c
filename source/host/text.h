#pragma once

#include "pluginterfaces/base/ftypes.h"

#include <cstddef>
#include <string>

namespace norvikhost {

// Text of a fixed-size field of a VST 3 record, which need not end with a terminator.
std::string fieldText(const Steinberg::char8* field, std::size_t capacity);

// UTF-16 text (up to its terminator or capacity) as UTF-8; unpaired surrogates become U+FFFD.
std::string utf8FromUtf16(const Steinberg::char16* text, std::size_t capacity);

// Copies UTF-8 text into a UTF-16 field of capacity units, always terminated; text that
// does not fit is cut at a character boundary. Invalid bytes become U+FFFD.
void utf16FromUtf8(const std::string& text, Steinberg::char16* field, std::size_t capacity);

} // namespace norvikhost
