// Display texts, typed values and plain values of the parameters, through the calls a host
// makes (getParamStringByValue, getParamValueByString, normalizedParamToPlain, ...).
#include "controller_fixture.h"

#include "ambrel/parameters.h"
#include "norvik/dsp/extras.h"

#include <clocale>
#include <cstdio>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using ambvst::testing::ControllerTest;
using ambrel::Parameter;

// Host strings are UTF-16 (wchar_t on Windows).
using HostString = std::basic_string<TChar>;

HostString host(std::u16string_view text) { return HostString(text.begin(), text.end()); }

class ParameterText : public ControllerTest {
protected:
    std::string show(ParamID id, double normalized) {
        String128 text{};
        EXPECT_EQ(controller->getParamStringByValue(id, normalized, text), kResultTrue);
        std::string s;
        for (const TChar* c = text; *c != 0; ++c) s.push_back(static_cast<char>(*c));
        return s;
    }
    // The normalised value a typed text gives, or NaN when the text is refused.
    double type(ParamID id, std::u16string_view text) {
        HostString copy = host(text);
        ParamValue v = std::numeric_limits<double>::quiet_NaN();
        const tresult result = controller->getParamValueByString(id, copy.data(), v);
        return result == kResultTrue ? v : std::numeric_limits<double>::quiet_NaN();
    }
    double type(ParamID id, const std::string& text) { return type(id, std::u16string(text.begin(), text.end())); }
    double type(ParamID id, const char* text) { return type(id, std::string(text)); }
};

double legacy(Parameter p, int raw) { return ambrel::toNormalized(p, raw); }

struct ShowCase {
    ParamID id;
    double normalized;
    const char* text;
};

TEST_F(ParameterText, LegacyTexts) {
    const ShowCase cases[] = {
        {0, legacy(Parameter::threshold, -200), "-2.00"},
        {0, 0.0, "-30.00"},
        {0, 1.0, "0.00"},
        {1, legacy(Parameter::secondThreshold, -1234), "-12.34"},
        {2, legacy(Parameter::release, 1), "1.00"},
        {2, 1.0, "100000.00"},
        {3, legacy(Parameter::inputLeft, -50), "-0.50"},
        {6, legacy(Parameter::outputCeiling, -10), "-0.10"},
        {9, 0.5, "5.00"},
        {9, 1.0, "11.00"},
        {5, 0.0, "OFF"},
        {5, 1.0, "ON"},
        {7, 0.0, "HARD"},
        {7, 1.0, "SOFT"},
        {8, 0.0, "YES"},
        {8, 1.0, "NO"},
    };
    for (const ShowCase& c : cases) EXPECT_EQ(show(c.id, c.normalized), c.text) << c.id << " at " << c.normalized;
}

TEST_F(ParameterText, ExtraTexts) {
    const ShowCase cases[] = {
        {320, 0.0, "Legacy filtered"}, {320, 1.0, "TPDF"},
        {321, 0.0, "16 bit target"},   {321, 0.5, "20 bit target"}, {321, 1.0, "24 bit target"},
        {330, 0.0, "Peak"},            {330, 1.0, "RMS"},
        {331, 0.0, "75%"},             {331, 0.25, "100%"},         {331, 0.5, "125%"},
        {331, 0.75, "150%"},           {331, 1.0, "200%"},
        {332, 0.0, "1x"},              {332, 0.5, "2x"},            {332, 1.0, "4x"},
        {332, 0.3, "2x"},  // rounded to the nearest step
        {372, 0.0, "Stereo"},          {372, 0.5, "Mid"},           {372, 1.0, "Side"},
        {300, 0.0, "20.00"},           {300, 1.0, "250.00"},
        {301, 0.0, "-18.00"},          {301, 0.5, "0.00"},          {301, 0.75, "9.00"},
        {302, 0.5, "1.55"},  // sqrt(0.2 * 12)
        {303, 1.0, "1.00"},            {316, 0.0, "0.00"},
        {368, 1.0, "20000.00"},
    };
    for (const ShowCase& c : cases) EXPECT_EQ(show(c.id, c.normalized), c.text) << c.id << " at " << c.normalized;
}

TEST_F(ParameterText, ValuesThatAreNotFiniteShowAsZero) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(show(0, nan), "-30.00");
    EXPECT_EQ(show(7, std::numeric_limits<double>::infinity()), "HARD");
    EXPECT_EQ(show(300, nan), "20.00");
}

struct TypeCase {
    ParamID id;
    const char* text;
    double normalized;  // NaN: refused
};

constexpr double refused = std::numeric_limits<double>::quiet_NaN();

// A typed legacy value: the raw step it must land on, or refused.
struct LegacyTypeCase {
    ParamID id;
    const char* text;
    std::optional<int> raw;  // empty: refused
};

TEST_F(ParameterText, TypedLegacyValues) {
    const std::nullopt_t no = std::nullopt;
    const LegacyTypeCase cases[] = {
        {7, "soft", 1}, {7, "SoFt", 1}, {7, "HARD", 0}, {7, "hard", 0}, {7, "1", 1}, {7, "0", 0},
        {5, "on", 1},   {5, "Off", 0},  {8, "yes", 0},  {8, "No", 1},
        {7, " soft\t", 1},  // blanks around any text are ignored
        {7, "softer", no},
        {7, "so ft", no},
        {0, "on", no},     // words belong to the switches only
        {5, "soft", no},
        {0, "-1.5", -150},  // the legacy value of -150 reads as -151
        {0, "  -1.5 ", -150},
        {0, "\t-1.5", -150},
        {6, "-1", -100},    // the legacy value of -100 reads as -101
        {3, "-6", -600},
        {0, "-1.5 dB", no},  // no parameter prints a unit, so none is read
        {0, "-1.5dB", no},
        {0, "-6,5", no},     // a comma is no decimal point
        {0, "1.5.2", no},
        {0, "- 1", no},
        {0, "-0.015", -2},   // the nearest raw value, halves away from zero
        {0, "-1.504", -150},
        {0, "-1e1", -1000},
        {0, "+3", 0},        // clamped to 0 dB
        {0, "-99999", -3000},
        {0, "1e-400", 0},    // underflows to zero, as strtod reads it
        {0, "-.5", -50},
        {2, "100", 100},     // the release default, whose legacy value reads as 99
        {2, "3066.4", 3066},
        {2, "1e300", 100000},
        // Stepped parameters take whole steps: every step, and nothing between two.
        {9, "7", 7}, {9, "9", 9}, {9, "11", 11}, {9, "7.0", 7}, {9, "14", 11},
        {9, "5.4", no}, {9, "6.5", no}, {9, "1.9999999999", no}, {9, "7.0000001", no},
        {7, "0.5", no}, {8, "0.9", no}, {5, "1e-9", no},
        {0, "", no},   {0, "   ", no}, {0, "abc", no}, {0, "-", no},
        {0, ".", no},  {0, "+-1", no}, {0, "inf", no}, {0, "-infinity", no},
        {0, "nan", no}, {0, "1e400", no}, {0, "-1e400", no},
        {0, "0x10", no},  // not hexadecimal, and no number followed by text
        {0, "-0x10", no},
    };
    for (const LegacyTypeCase& c : cases) {
        const double got = type(c.id, c.text);
        if (!c.raw) {
            EXPECT_TRUE(std::isnan(got)) << c.id << " '" << c.text << "' gave " << got;
            continue;
        }
        ASSERT_FALSE(std::isnan(got)) << c.id << " '" << c.text << "' refused";
        const auto p = static_cast<Parameter>(c.id);
        // What the processor makes of the value the host is handed.
        EXPECT_EQ(ambrel::fromNormalized(p, got), *c.raw) << c.id << " '" << c.text << "'";
        EXPECT_EQ(got, ambrel::exactNormalized(p, *c.raw)) << c.id << " '" << c.text << "'";
    }
}

TEST_F(ParameterText, TypedExtraValues) {
    const TypeCase cases[] = {
        {332, "2", 1.0},    // a number is the step, not the factor: 4x
        {332, "2x", 0.5},   // the label shown for 2x
        {332, "4X", 1.0},
        {332, "1", 0.5},
        {332, "4", 1.0},    // clamped to the last step
        {332, "1.9999999999", refused},  // a step is a whole number, never a neighbour of one
        {332, "0.5", refused},
        {331, "2.5", refused},
        {303, "0.5", refused},
        {303, "1e0", 1.0},
        {332, "3x", refused},  // no step shows it
        {331, "2", 0.5},    // "UI Scale" step 2 is 125%
        {331, "125%", 0.5},
        {331, "125", 1.0},  // a number is the step: far beyond the last
        {321, "20 bit target", 0.5},
        {321, "20", 1.0},
        {320, "TPDF", 1.0},
        {320, "legacy FILTERED", 0.0},
        {330, "rms", 1.0},
        {330, "Peak", 0.0},
        {372, "mid", 0.5},
        {372, "1", 0.5},
        {303, "1.00", 1.0},  // an enable shows its step as a number
        {300, "80", norvik::normalized(0, 80)},
        {300, "1000000", 1.0},
        {301, "-6", norvik::normalized(1, -6)},
        {301, " +4.5 ", norvik::normalized(1, 4.5)},
        {301, "+4.5dB", refused},
        {300, "80 Hz", refused},
        {300, "", refused}, {300, "inf", refused}, {300, "nan", refused},
    };
    for (const TypeCase& c : cases) {
        const double got = type(c.id, c.text);
        if (std::isnan(c.normalized)) {
            EXPECT_TRUE(std::isnan(got)) << c.id << " '" << c.text << "' gave " << got;
        } else {
            EXPECT_EQ(got, c.normalized) << c.id << " '" << c.text << "'";
        }
    }
}

// Bypass and the output parameters: their plain value is the normalised value.
TEST_F(ParameterText, BypassAndOutputTexts) {
    const ShowCase shown[] = {
        {100, 0.0, "Off"}, {100, 1.0, "On"}, {211, 1.0, "On"},
        {200, 0.0, "0.0000"}, {202, 0.123456, "0.1235"},
        {210, 44100.0 / 384000.0, "0.1148"},
    };
    for (const ShowCase& c : shown) EXPECT_EQ(show(c.id, c.normalized), c.text) << c.id << " at " << c.normalized;
    const TypeCase typed[] = {
        {100, "on", 1.0}, {100, " OFF ", 0.0}, {100, "1", 1.0}, {100, "0.3", refused}, {100, "0.7", refused},
        {100, "7", 1.0}, {100, "-3", 0.0}, {100, "1x", refused}, {100, "yes", refused},
        {211, "On", 1.0},
        {202, "0.25", 0.25}, {202, "7", 1.0}, {202, "-1e300", 0.0}, {202, "on", refused}, {202, "0.5 dB", refused},
    };
    for (const TypeCase& c : typed) {
        const double got = type(c.id, c.text);
        if (std::isnan(c.normalized)) {
            EXPECT_TRUE(std::isnan(got)) << c.id << " '" << c.text << "' gave " << got;
        } else {
            EXPECT_EQ(got, c.normalized) << c.id << " '" << c.text << "'";
        }
    }
}

// Whatever is typed, no parameter reads a value outside 0..1.
TEST_F(ParameterText, EveryParameterReadsValuesInsideItsRange) {
    const char* texts[] = {"7", "-7", "1e300", "-1e300", "99999", "0.5", "1e-400", "on", "SOFT", "4x", "200%"};
    for (int32 i = 0; i < controller->getParameterCount(); ++i) {
        ParameterInfo info{};
        ASSERT_EQ(controller->getParameterInfo(i, info), kResultOk);
        for (const char* text : texts) {
            const double got = type(info.id, text);
            if (!std::isnan(got)) {
                EXPECT_GE(got, 0.0) << info.id << " '" << text << "'";
                EXPECT_LE(got, 1.0) << info.id << " '" << text << "'";
            }
        }
    }
}

TEST_F(ParameterText, RefusedTextLeavesTheValueAlone) {
    ParamValue v = 0.123;
    HostString text = host(u"loud");
    EXPECT_EQ(controller->getParamValueByString(0, text.data(), v), kResultFalse);
    EXPECT_EQ(v, 0.123);
    EXPECT_EQ(value(0), legacy(Parameter::threshold, -200));
}

TEST_F(ParameterText, CharactersBeyondAsciiMatchNothing) {
    EXPECT_TRUE(std::isnan(type(0, u"\u22121.5")));  // a typographic minus sign
    EXPECT_TRUE(std::isnan(type(7, u"\u015Foft")));
    EXPECT_TRUE(std::isnan(type(0, u"-1.5\u00A0")));  // a no-break space is no blank
    EXPECT_TRUE(std::isnan(type(332, u"2\u00D7")));
}

TEST_F(ParameterText, OnlyTheFirst128CharactersAreRead) {
    std::u16string longText(127, u' ');
    longText += u"-7";  // the digits start beyond the host's string length
    EXPECT_TRUE(std::isnan(type(0, longText)));
    longText.erase(0, 2);
    EXPECT_EQ(ambrel::fromNormalized(Parameter::threshold, type(0, longText)), -700);
}

// Restores the process locale when the test ends, however it ends.
class LocaleGuard {
public:
    LocaleGuard() : previous(std::setlocale(LC_ALL, nullptr)) {}
    ~LocaleGuard() { std::setlocale(LC_ALL, previous.c_str()); }

private:
    std::string previous;
};

// Hosts may run with a locale whose decimal point is a comma; texts and parsing keep the point.
TEST_F(ParameterText, DecimalPointIgnoresTheProcessLocale) {
    LocaleGuard guard;
    bool switched = false;
    for (const char* name : {"German", "de_DE.UTF-8", "de_DE.utf8", "de_DE"}) {
        switched = switched || std::setlocale(LC_ALL, name) != nullptr;
    }
    if (!switched) GTEST_SKIP() << "no locale with a decimal comma on this system";
    char formatted[16];
    std::snprintf(formatted, sizeof formatted, "%.2f", 1.5);
    ASSERT_STREQ(formatted, "1,50") << "the locale in use has a decimal comma";

    EXPECT_EQ(show(0, legacy(Parameter::threshold, -1234)), "-12.34");
    EXPECT_EQ(show(302, 0.5), "1.55");
    EXPECT_EQ(ambrel::fromNormalized(Parameter::threshold, type(0, "-1.5")), -150);
    EXPECT_TRUE(std::isnan(type(0, "-1,5")));
    EXPECT_EQ(show(200, 0.25), "0.2500");
}

TEST_F(ParameterText, PlainValues) {
    const double threshold = legacy(Parameter::threshold, -200);
    EXPECT_EQ(controller->normalizedParamToPlain(0, threshold), -2.0);
    EXPECT_EQ(controller->normalizedParamToPlain(2, legacy(Parameter::release, 100)), 99.0)
        << "a value from outside keeps its legacy meaning";
    EXPECT_EQ(controller->normalizedParamToPlain(7, 1.0), 1.0);
    EXPECT_EQ(controller->normalizedParamToPlain(332, 0.6), 1.0);
    EXPECT_NEAR(controller->normalizedParamToPlain(302, 0.5), std::sqrt(2.4), 1e-12);

    // A host's plain value lands on its nearest raw step.
    EXPECT_EQ(ambrel::fromNormalized(Parameter::threshold, controller->plainParamToNormalized(0, -1.5)), -150);
    EXPECT_EQ(ambrel::fromNormalized(Parameter::threshold, controller->plainParamToNormalized(0, -1.504)), -150);
    EXPECT_EQ(ambrel::fromNormalized(Parameter::release, controller->plainParamToNormalized(2, 3066.4)), 3066);
    EXPECT_EQ(ambrel::fromNormalized(Parameter::release, controller->plainParamToNormalized(2, 100.0)), 100);
    EXPECT_EQ(controller->plainParamToNormalized(0, 1e300), 1.0);
    EXPECT_EQ(controller->plainParamToNormalized(0, -1e300), 0.0);
    EXPECT_EQ(controller->plainParamToNormalized(0, std::numeric_limits<double>::quiet_NaN()), threshold)
        << "a plain value that is not finite counts as the default";
    EXPECT_EQ(controller->plainParamToNormalized(300, 80.0), norvik::normalized(0, 80.0));
    EXPECT_EQ(controller->plainParamToNormalized(331, 3.0), 0.75);
}

} // namespace
