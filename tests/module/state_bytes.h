#pragma once

#include "ambrel/parameters.h"
#include "norvik/dsp/extras.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace moduletest {

// Processor state streams written and read byte by byte, independently of the module's
// own stream code, so that the tests pin the stored format itself.

// The 52-byte compact record.
std::vector<char> compactRecord(const ambrel::RawParameters& raw, std::int32_t bypass);
// An extension block of the given version and count holding the first `count` values.
std::vector<char> extensionBlock(std::uint32_t version, std::uint32_t count, const norvik::Extras& extras);
std::vector<char> joined(std::vector<char> first, const std::vector<char>& second);

void appendWord(std::vector<char>& bytes, std::uint32_t value);
void appendDouble(std::vector<char>& bytes, double value);

// A whole processor state as the module writes it: the compact record, then the version-2
// extension block when extras are given.
std::vector<char> processorState(const ambrel::RawParameters& raw, bool bypass,
                                 const std::optional<norvik::Extras>& extras = std::nullopt);

struct ParsedState {
    ambrel::RawParameters raw{};
    bool bypass = false;
    norvik::Extras extras{};
    bool hasExtension = false;
};

// Parses a state the module wrote; nullopt when it is not one.
std::optional<ParsedState> parseState(const std::vector<char>& bytes);

} // namespace moduletest
