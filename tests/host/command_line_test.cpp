#include "host/command_line.h"

#include <gtest/gtest.h>

namespace {

#if defined(_WIN32)
TEST(CommandLineArguments, WideArgumentsArriveAsUtf8WithoutTheProgramName) {
    wchar_t program[] = L"render.exe";
    wchar_t accented[] = L"caf\u00e9 \u00fcber.wav";
    wchar_t empty[] = L"";
    wchar_t astral[] = L"\U0001F3B5";
    wchar_t* argv[] = {program, accented, empty, astral};
    const std::vector<std::string> expected{"caf\xc3\xa9 \xc3\xbc" "ber.wav", "", "\xf0\x9f\x8e\xb5"};
    EXPECT_EQ(norvikhost::commandLineArguments(4, argv), expected);
}
#else
TEST(CommandLineArguments, BytesArriveUnchangedWithoutTheProgramName) {
    char program[] = "render";
    char latin1[] = "caf\xe9.wav"; // not UTF-8: passed on as the file system spells it
    char empty[] = "";
    char* argv[] = {program, latin1, empty};
    const std::vector<std::string> expected{"caf\xe9.wav", ""};
    EXPECT_EQ(norvikhost::commandLineArguments(3, argv), expected);
    EXPECT_TRUE(norvikhost::commandLineArguments(0, argv).empty());
}
#endif

} // namespace
