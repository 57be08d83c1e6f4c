#include "overlay_canvas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using norvik::Surface;
using overlaytest::drawn;
using overlaytest::setPlain;

constexpr std::uint32_t meteringMode = 330;
constexpr std::uint32_t uiScale = 331;
constexpr std::uint32_t oversampling = 332;

Surface settingsPage() {
    Surface s;
    s.page = 2;
    return s;
}

std::string litLabel(const std::string& text, int buttonY) {
    return "text \"" + text + "\" {700," + std::to_string(buttonY - 1) + ",380,42} 14 0xFFD4EFFF regular 1";
}

TEST(SettingsPage, DrawsFourSectionsAndTheNoteAtDefaults) {
    const auto canvas = drawn(settingsPage());
    const std::vector<std::string> body(canvas.calls.begin() + overlaytest::frameCallCount, canvas.calls.end());
    const std::vector<std::string> expected = {
        "text \"OVERSAMPLING\" {391,253,280,32} 17 0xFFE8E7DE regular 0",
        "box {701,251,380,42} 4 0xFF05090A 0xFF020506 0xFF030506",
        "box {700,248,380,42} 4 0xFF554626 0xFF14191A 0xFFD4EFFF",
        "line 705 250 1075 250 0xFFD6D4C4 1",
        "line 705 288 1075 288 0xFF080D0E 1",
        "text \"1x\" {700,247,380,42} 14 0xFFD4EFFF regular 1",
        "text \"LOOKAHEAD\" {391,324,280,32} 17 0xFFE8E7DE regular 0",
        "box {701,322,380,42} 4 0xFF05090A 0xFF020506 0xFF030506",
        "box {700,319,380,42} 4 0xFF344044 0xFF0B1012 0xFF485052",
        "line 705 321 1075 321 0xFF59605F 1",
        "line 705 359 1075 359 0xFF080D0E 1",
        "text \"Not implemented\" {700,319,380,42} 14 0xFF697678 regular 1",
        "text \"METERING\" {391,395,280,32} 17 0xFFE8E7DE regular 0",
        "box {701,393,380,42} 4 0xFF05090A 0xFF020506 0xFF030506",
        "box {700,390,380,42} 4 0xFF554626 0xFF14191A 0xFFD4EFFF",
        "line 705 392 1075 392 0xFFD6D4C4 1",
        "line 705 430 1075 430 0xFF080D0E 1",
        "text \"PEAK\" {700,389,380,42} 14 0xFFD4EFFF regular 1",
        "text \"UI SCALE\" {391,466,280,32} 17 0xFFE8E7DE regular 0",
        "box {701,464,380,42} 4 0xFF05090A 0xFF020506 0xFF030506",
        "box {700,461,380,42} 4 0xFF554626 0xFF14191A 0xFFD4EFFF",
        "line 705 463 1075 463 0xFFD6D4C4 1",
        "line 705 501 1075 501 0xFF080D0E 1",
        "text \"100%\" {700,460,380,42} 14 0xFFD4EFFF regular 1",
        "text \"Lookahead remains unavailable. Oversampling path switches are crossfaded; host latency is "
        "reported.\" {390,609,780,25} 12 0xFFBCC1B9 regular 1",
    };
    EXPECT_EQ(body, expected);
}

// The page shows the factor the signal path can run at, not merely the request.
TEST(SettingsPage, OversamplingShowsTheFactorTheRateAllows) {
    struct Case {
        double rate;
        double requested;  // plain "Dynamics oversampling": 0, 1, 2 = 1x, 2x, 4x
        const char* label;
    };
    const Case cases[] = {
        {44100, 2, "4x"},  {44100, 1, "2x"},  {44100, 0, "1x"},  {96000, 2, "4x"},
        {176400, 2, "2x"}, {192000, 2, "2x"}, {192000, 1, "2x"}, {192000, 0, "1x"},
        {384000, 2, "1x"}, {384000, 1, "1x"}, {192001, 2, "1x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, request " << c.requested);
        Surface s = settingsPage();
        s.hostSampleRate = c.rate;
        setPlain(s, oversampling, c.requested);
        EXPECT_TRUE(drawn(s).drew(litLabel(c.label, 248)));
    }
}

TEST(SettingsPage, MeteringShowsPeakOrRms) {
    struct Case {
        double normalized;
        const char* label;
    };
    for (const Case c : {Case{0, "PEAK"}, Case{0.49, "PEAK"}, Case{0.5, "RMS"}, Case{1, "RMS"}}) {
        SCOPED_TRACE(c.normalized);
        Surface s = settingsPage();
        s.extraValues[static_cast<std::size_t>(norvik::extraIndex(meteringMode))] = c.normalized;
        EXPECT_TRUE(drawn(s).drew(litLabel(c.label, 390)));
    }
}

TEST(SettingsPage, UiScaleShowsThePercentage) {
    const char* labels[] = {"75%", "100%", "125%", "150%", "200%"};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(labels[i]);
        Surface s = settingsPage();
        setPlain(s, uiScale, i);
        EXPECT_TRUE(drawn(s).drew(litLabel(labels[i], 461)));
    }
}

} // namespace
