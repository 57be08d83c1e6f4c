#include "host/text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Steinberg::char16;
using Steinberg::char8;

const char16* u16(const char16_t* text) { return reinterpret_cast<const char16*>(text); }

TEST(Text, Utf16ToUtf8) {
    const struct {
        const char16_t* in;
        std::size_t capacity;
        const char* out;
    } cases[] = {
        {u"Gain", 64, "Gain"},
        {u"Modul\u00e9 \u20ac", 64, "Modul\xC3\xA9 \xE2\x82\xAC"},
        {u"\U0001F3B5", 64, "\xF0\x9F\x8E\xB5"},
        {u"a\xD800z", 64, "a\xEF\xBF\xBDz"},     // lone high surrogate
        {u"\xDC00", 64, "\xEF\xBF\xBD"},          // lone low surrogate
        {u"\U0001F3B5", 1, "\xEF\xBF\xBD"},       // pair cut by the capacity
        {u"abcdef", 3, "abc"},                    // no terminator within capacity
    };
    for (const auto& c : cases)
        EXPECT_EQ(norvikhost::utf8FromUtf16(u16(c.in), c.capacity), c.out) << c.out;
}

TEST(Text, Utf8ToUtf16FitsTheFieldAndStaysTerminated) {
    const struct {
        std::string in;
        std::size_t capacity;
        std::u16string out;
    } cases[] = {
        {"Norvik Host", 128, u"Norvik Host"},
        {"Modul\xC3\xA9", 128, u"Modul\u00e9"},
        {"\xF0\x9F\x8E\xB5!", 128, u"\U0001F3B5!"},
        {"abcdef", 4, u"abc"},
        {"a\xF0\x9F\x8E\xB5", 3, u"a"}, // a pair never split
        {"a\xFF" "b", 128, u"a\uFFFDb"},
        {"\xC0\xAF", 128, u"\uFFFD\uFFFD"}, // overlong encoding
        {"\xE2\x82", 128, u"\uFFFD"},   // cut sequence
    };
    for (const auto& c : cases) {
        char16 field[128];
        for (auto& unit : field)
            unit = 0x7777;
        norvikhost::utf16FromUtf8(c.in, field, c.capacity);
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(field)), c.out) << c.in;
    }
}

TEST(Text, FieldTextStopsAtTerminatorOrCapacity) {
    const char8 full[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(norvikhost::fieldText(full, 4), "abcd");
    const char8 shorter[4] = {'a', 0, 'c', 'd'};
    EXPECT_EQ(norvikhost::fieldText(shorter, 4), "a");
}

} // namespace
