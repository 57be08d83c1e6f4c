#include "state_bytes.h"

#include <cstring>

namespace moduletest {

namespace {

std::uint32_t wordAt(const std::vector<char>& bytes, std::size_t offset) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[offset + static_cast<std::size_t>(i)]);
    return value;
}

double doubleAt(const std::vector<char>& bytes, std::size_t offset) {
    std::uint64_t word = 0;
    for (int i = 7; i >= 0; --i)
        word = (word << 8) | static_cast<unsigned char>(bytes[offset + static_cast<std::size_t>(i)]);
    double value = 0;
    std::memcpy(&value, &word, sizeof value);
    return value;
}

} // namespace

void appendWord(std::vector<char>& bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFFu));
}

void appendDouble(std::vector<char>& bytes, double value) {
    std::uint64_t word = 0;
    std::memcpy(&word, &value, sizeof word);
    for (int i = 0; i < 8; ++i)
        bytes.push_back(static_cast<char>((word >> (8 * i)) & 0xFFu));
}

std::vector<char> compactRecord(const ambrel::RawParameters& raw, std::int32_t bypass) {
    std::vector<char> bytes{'A', 'M', 'V', '3'};
    appendWord(bytes, 1);
    for (const int value : raw)
        appendWord(bytes, static_cast<std::uint32_t>(value));
    appendWord(bytes, static_cast<std::uint32_t>(bypass));
    return bytes;
}

std::vector<char> extensionBlock(std::uint32_t version, std::uint32_t count, const norvik::Extras& extras) {
    std::vector<char> bytes{'N', 'Q', 'X', '2'};
    appendWord(bytes, version);
    appendWord(bytes, count);
    for (std::uint32_t i = 0; i < count; ++i)
        appendDouble(bytes, i < extras.size() ? extras[i] : 0.5);
    return bytes;
}

std::vector<char> joined(std::vector<char> first, const std::vector<char>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

std::vector<char> processorState(const ambrel::RawParameters& raw, bool bypass,
                                 const std::optional<norvik::Extras>& extras) {
    std::vector<char> bytes = compactRecord(raw, bypass ? 1 : 0);
    if (extras)
        bytes = joined(bytes, extensionBlock(2, norvik::extraCount, *extras));
    return bytes;
}

std::optional<ParsedState> parseState(const std::vector<char>& bytes) {
    if (bytes.size() != 52 && bytes.size() != 52 + 452)
        return std::nullopt;
    if (std::memcmp(bytes.data(), "AMV3", 4) != 0 || wordAt(bytes, 4) != 1)
        return std::nullopt;
    ParsedState state;
    for (std::size_t p = 0; p < state.raw.size(); ++p)
        state.raw[p] = static_cast<std::int32_t>(wordAt(bytes, 8 + 4 * p));
    state.bypass = wordAt(bytes, 48) != 0;
    state.extras = norvik::defaultExtras();
    if (bytes.size() == 52)
        return state;
    if (std::memcmp(bytes.data() + 52, "NQX2", 4) != 0 || wordAt(bytes, 56) != 2 || wordAt(bytes, 60) != 55)
        return std::nullopt;
    for (std::size_t i = 0; i < state.extras.size(); ++i)
        state.extras[i] = doubleAt(bytes, 64 + 8 * i);
    state.hasExtension = true;
    return state;
}

} // namespace moduletest
