#include "panel_frame.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <regex>

namespace {

using namespace paneltest;
using ambrel::Parameter;
using norvik::Surface;
namespace extra = norvik::extra;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
// The largest single-precision step below 1: legacy raw -3 of a -30 ... 0 dB parameter.
constexpr double justBelowTop = 1.0 - 1.0 / 1024.0;

struct ReadoutCase {
    const char* name;
    std::function<void(Surface&)> setup;
    std::string expected;  // the text call the frame must contain
};
void PrintTo(const ReadoutCase& c, std::ostream* os) { *os << c.name; }

std::string engraved(const std::string& s, const std::string& rect, const std::string& size) {
    return text(s, rect, size, "0xFF100F0C", 1);
}
std::string lit(const std::string& s, const std::string& rect) { return text(s, rect, "17", "0xFFD4EFFF", 1); }

const std::vector<ReadoutCase>& readoutCases() {
    static const std::vector<ReadoutCase> cases = {
        // Input peaks: "P " and the level in dB, floored at -96.0.
        {"inputSilent", [](Surface& s) { s.meterLevel[0] = 0.0; }, engraved("P -96.0", "{86,211,69,18}", "11")},
        {"inputAtSilenceThreshold", [](Surface& s) { s.meterLevel[0] = 1e-8; },
         engraved("P -96.0", "{86,211,69,18}", "11")},
        {"inputBelowFloor", [](Surface& s) { s.meterLevel[0] = 1e-5; }, engraved("P -96.0", "{86,211,69,18}", "11")},
        {"inputJustBelowFullScale", [](Surface& s) { s.meterLevel[0] = 0.99999999; },
         engraved("P 0.0", "{86,211,69,18}", "11")},
        {"inputRightHalf", [](Surface& s) { s.meterLevel[1] = 0.5; }, engraved("P -6.0", "{163,211,69,18}", "11")},
        {"inputOver", [](Surface& s) { s.meterLevel[0] = 2.0; }, engraved("P 6.0", "{86,211,69,18}", "11")},
        // Input trims: raw / 100 with one decimal.
        {"trimTop", [](Surface& s) { s.legacyValues[3] = 1.0; }, lit("0.0", "{86,558,69,30}")},
        {"trimRoundingToZero", [](Surface& s) { s.legacyValues[3] = justBelowTop; }, lit("0.0", "{86,558,69,30}")},
        {"trimMiddle", [](Surface& s) { s.legacyValues[3] = 0.5; }, lit("-15.0", "{86,558,69,30}")},
        {"trimRightBottom", [](Surface& s) { s.legacyValues[4] = 0.0; }, lit("-30.0", "{163,558,69,30}")},
        // Threshold: raw / 100 with two decimals and " dB".
        {"thresholdTop", [](Surface& s) { s.legacyValues[0] = 1.0; }, lit("0.00 dB", "{520,596,124,36}")},
        {"thresholdDefault", [](Surface&) {}, lit("-2.00 dB", "{520,596,124,36}")},
        {"thresholdBottom", [](Surface& s) { s.legacyValues[0] = 0.0; }, lit("-30.00 dB", "{520,596,124,36}")},
        {"thresholdNotFinite", [](Surface& s) { s.legacyValues[0] = nan; }, lit("-30.00 dB", "{520,596,124,36}")},
        // Output Ceiling: as the threshold, in its small box above the output meters.
        {"ceilingTop", [](Surface& s) { s.legacyValues[6] = 1.0; },
         text("0.00 dB", "{1406,208,96,22}", "14", "0xFFD4EFFF", 1)},
        {"ceiling", [](Surface& s) { setRaw(s, Parameter::outputCeiling, -1234); },
         text("-12.34 dB", "{1406,208,96,22}", "14", "0xFFD4EFFF", 1)},
        {"ceilingBottom", [](Surface& s) { s.legacyValues[6] = 0.0; },
         text("-30.00 dB", "{1406,208,96,22}", "14", "0xFFD4EFFF", 1)},
        // Release: raw x 0.01 with two decimals, in its own colour.
        {"releaseTop", [](Surface& s) { s.legacyValues[2] = 1.0; },
         text("1000.00", "{857,599,78,29}", "17", "0xFFBCE9FF", 1)},
        {"releaseBottom", [](Surface& s) { s.legacyValues[2] = 0.0; },
         text("0.01", "{857,599,78,29}", "17", "0xFFBCE9FF", 1)},
        // Gain reduction, already in dB: one decimal and " dB", no box.
        {"attenuationNone", [](Surface& s) { s.meterLevel[2] = 0.0; }, engraved("0.0 dB", "{690,595,134,30}", "17")},
        {"attenuationSome", [](Surface& s) { s.meterLevel[2] = 3.26; }, engraved("3.3 dB", "{690,595,134,30}", "17")},
        {"attenuationTinyNegative", [](Surface& s) { s.meterLevel[2] = -0.04; },
         engraved("0.0 dB", "{690,595,134,30}", "17")},
        // Output levels in dB, floored at -96.0.
        {"outputSilent", [](Surface& s) { s.meterLevel[3] = 0.0; }, lit("-96.0", "{1347,554,63,30}")},
        {"outputRightQuarter", [](Surface& s) { s.meterLevel[4] = 0.25; }, lit("-12.0", "{1424,554,63,30}")},
        {"outputOver", [](Surface& s) { s.meterLevel[3] = 10.0; }, lit("20.0", "{1347,554,63,30}")},
        // EQ gains of the selected bank: one decimal and " dB".
        {"eqHighBoost", [](Surface& s) { setPlain(s, 13, 6.0); }, engraved("6.0 dB", "{418,247,68,28}", "16")},
        {"eqLowCut", [](Surface& s) { setPlain(s, 1, -18.0); }, engraved("-18.0 dB", "{418,520,68,28}", "16")},
        {"eqGainRoundingToZero", [](Surface& s) { s.extraValues[5] = 0.5 - 1e-9; },
         engraved("0.0 dB", "{418,429,68,28}", "16")},
        // Header: the sample rate with no decimals.
        {"sampleRateRounded", [](Surface& s) { s.hostSampleRate = 44100.6; },
         text("44101 Hz", "{244,78,166,25}", "17", "0xFFD4EFFF", 0)},
    };
    return cases;
}

class ProceduralReadout : public ::testing::TestWithParam<ReadoutCase> {};

TEST_P(ProceduralReadout, PrintsTheValueByTheReadoutRules) {
    Surface s;
    GetParam().setup(s);
    const Calls frame = frameOf(s);
    EXPECT_EQ(countOf(frame, GetParam().expected), 1u) << GetParam().expected;

    // No read-out anywhere in the frame shows a negative zero.
    const std::regex negativeZero(R"re(^text "([^"]*[^0-9"])?-0(\.0+)?([^0-9.][^"]*)?" )re");
    for (const auto& call : frame) EXPECT_FALSE(std::regex_search(call, negativeZero)) << call;
}

INSTANTIATE_TEST_SUITE_P(Panel, ProceduralReadout, ::testing::ValuesIn(readoutCases()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
