#include "norvik/editor/painters.h"
#include "panel_frame.h"

#include <gtest/gtest.h>

namespace {

using namespace paneltest;
using norvik::Canvas;
using norvik::Rect;
using norvik::Surface;
namespace paint = norvik::paint;
namespace extra = norvik::extra;

constexpr std::uint32_t accent = 0xffd4efffu;

void append(Calls& to, const Calls& more) { to.insert(to.end(), more.begin(), more.end()); }

Calls button(Rect r, const std::string& label, bool active, bool dimmed = false) {
    return recorded([&](Canvas& c) { paint::pushButton(c, r, label, active, dimmed); });
}

Calls selector(Rect r, const std::string& label, bool enabled) {
    return recorded([&](Canvas& c) { paint::selector(c, r, label, enabled); });
}

// ---- meters and faders ---------------------------------------------------------------

TEST(ProceduralSections, MetersShowTheBallisticValuesAndFadersTheParameters) {
    Surface s;
    s.meterLevel = {0.5, 0.125, 9.0, 0.7, 0.03};
    s.meterPeak = {0.9, 0.2, 4.0, 0.8, 0.05};
    // The raw meter inputs differ: the panel must show the ballistics, not these.
    s.inputLevel = {1.0, 1.0};
    s.outputLevel = {1.0, 1.0};
    s.attenuationDb = 20.0;
    s.legacyValues[0] = 0.25;
    s.legacyValues[2] = 0.75;
    const Calls frame = frameOf(s);

    const Calls expectedRuns[] = {
        recorded([](Canvas& c) { paint::meter(c, 101, 301, 0.5, 0.9, false); }),
        recorded([](Canvas& c) { paint::meter(c, 172, 301, 0.125, 0.2, false); }),
        // Both gain-reduction columns show the one linked reduction and no hold.
        recorded([](Canvas& c) { paint::meter(c, 706, 324, 9.0, 0.0, true); }),
        recorded([](Canvas& c) { paint::meter(c, 759, 324, 9.0, 0.0, true); }),
        recorded([](Canvas& c) { paint::meter(c, 1361, 301, 0.7, 0.8, false); }),
        recorded([](Canvas& c) { paint::meter(c, 1438, 301, 0.03, 0.05, false); }),
        recorded([](Canvas& c) { paint::fader(c, 559, 235, 565, 0.25, accent); }),
        recorded([](Canvas& c) { paint::fader(c, 885, 274, 547, 0.75, 0xffbce9ffu); }),
    };
    for (const auto& run : expectedRuns) EXPECT_NE(findRun(frame, run), notFound) << run.front();
}

// ---- INPUT -------------------------------------------------------------------------

TEST(ProceduralSections, InputSectionInMonoShowsADashForTheRightChannel) {
    Surface s;
    s.hostStereo = false;
    s.meterLevel[0] = 0.5;
    s.meterLevel[1] = 0.25;  // still drawn from its value in mono
    s.meterPeak[1] = 0.5;
    s.legacyValues[3] = 1.0;
    s.legacyValues[4] = 0.5;
    const Calls frame = frameOf(s);

    Calls expected = {text("P -6.0", "{86,211,69,18}", "11", "0xFF100F0C", 1)};
    append(expected, recorded([](Canvas& c) { paint::meter(c, 101, 301, 0.5, 0.0, false); }));
    append(expected, recorded([](Canvas& c) { paint::readoutBox(c, {86, 558, 69, 30}); }));
    expected.push_back(text("0.0", "{86,558,69,30}", "17", "0xFFD4EFFF", 1));
    expected.push_back(text("L", "{96,535,32,20}", "11", "0xFF100F0C", 1));
    expected.push_back(text("P -12.0", "{163,211,69,18}", "11", "0xFF100F0C", 1));
    append(expected, recorded([](Canvas& c) { paint::meter(c, 172, 301, 0.25, 0.5, false); }));
    append(expected, recorded([](Canvas& c) { paint::readoutBox(c, {163, 558, 69, 30}); }));
    expected.push_back(text("-15.0", "{163,558,69,30}", "17", "0xFFD4EFFF", 1));
    expected.push_back(text("--", "{167,535,32,20}", "11", "0xFF100F0C", 1));
    append(expected, recorded([](Canvas& c) { paint::scale(c, 129, 301); }));
    append(expected, button({86, 603, 69, 32}, "HARD", true));
    append(expected, button({163, 603, 69, 32}, "SOFT", false));
    EXPECT_NE(findRun(frame, expected), notFound);

    EXPECT_EQ(countOf(frame, text("--", "{1433,535,32,20}", "11", "0xFF100F0C", 1)), 1u);
    EXPECT_EQ(countOf(frame, text("R", "{167,535,32,20}", "11", "0xFF100F0C", 1)), 0u);
    EXPECT_EQ(countOf(frame, text("R", "{1433,535,32,20}", "11", "0xFF100F0C", 1)), 0u);
}

TEST(ProceduralSections, HardAndSoftLightByTheDynamicsMode) {
    struct Case {
        double mode;
        bool hard, soft;
    };
    for (const Case c : {Case{0.0, true, false}, Case{0.49, true, false}, Case{0.5, false, true}, Case{1.0, false, true}}) {
        SCOPED_TRACE(c.mode);
        Surface s;
        s.legacyValues[7] = c.mode;
        Calls expected = button({86, 603, 69, 32}, "HARD", c.hard);
        append(expected, button({163, 603, 69, 32}, "SOFT", c.soft));
        EXPECT_NE(findRun(frameOf(s), expected), notFound);
    }
}

// ---- EQ ----------------------------------------------------------------------------

struct BankCase {
    const char* name;
    double bank;
    bool stereo;
    const char* caption;
    const char* label;
    double highGain;  // the HIGH gain of the shown bank, plain dB
    const char* gainText;
};
void PrintTo(const BankCase& c, std::ostream* os) { *os << c.name; }

class ProceduralEqBank : public ::testing::TestWithParam<BankCase> {};

TEST_P(ProceduralEqBank, ShowsTheSelectedBankAndDimsItsButtonInMono) {
    const auto& c = GetParam();
    Surface s;
    s.hostStereo = c.stereo;
    setPlain(s, extra::eqChannel, c.bank);
    setPlain(s, extra::stereoBank + 13, 3.0);
    setPlain(s, extra::midBank + 13, -6.0);
    setPlain(s, extra::sideBank + 13, 12.0);
    setPlain(s, extra::sideBank + 1, -9.0);  // Side LOW
    const Calls frame = frameOf(s);

    const double shown = norvik::normalized(13, c.highGain);
    Calls expected = {text(c.caption, "{268,201,211,21}", "11", "0xFFBCC1B9", 1),
                      text("HIGH", "{267,247,59,28}", "13", "0xFF100F0C", 0)};
    append(expected, recorded([&](Canvas& cv) { paint::rotaryKnob(cv, 373, 261, shown); }));
    expected.push_back(text(c.gainText, "{418,247,68,28}", "16", "0xFF100F0C", 1));
    expected.push_back(text("HI MID", "{267,338,59,28}", "13", "0xFF100F0C", 0));
    EXPECT_NE(findRun(frame, expected), notFound);

    const bool bankSide = c.bank == 2.0;
    EXPECT_EQ(countOf(frame, text(bankSide ? "-9.0 dB" : "0.0 dB", "{418,520,68,28}", "16", "0xFF100F0C", 1)), 1u);

    Calls buttons = button({268, 603, 66, 32}, "EQ", true);
    append(buttons, button({339, 603, 65, 32}, c.label, c.bank != 0.0, !c.stereo));
    append(buttons, button({409, 603, 68, 32}, "FREQ", false));
    EXPECT_NE(findRun(frame, buttons), notFound);
}

INSTANTIATE_TEST_SUITE_P(Panel, ProceduralEqBank,
                         ::testing::Values(BankCase{"stereo", 0, true, "STEREO EQ", "M/S", 3.0, "3.0 dB"},
                                           BankCase{"stereoInMono", 0, false, "STEREO EQ", "M/S", 3.0, "3.0 dB"},
                                           BankCase{"mid", 1, true, "MID EQ", "MID", -6.0, "-6.0 dB"},
                                           BankCase{"sideInMono", 2, false, "SIDE EQ", "SIDE", 12.0, "12.0 dB"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProceduralSections, EqPowerSymbolFollowsTheEnable) {
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        Surface s;
        s.extraValues[extra::eqEnable] = on ? 1.0 : 0.0;
        const std::string ink = on ? "0xFFD4EFFF" : "0xFFBCC1B9";
        Calls expected = button({445, 160, 32, 32}, "", on);
        expected.push_back("arc {452,169,18,18} -55 290 " + ink + " 2");
        expected.push_back("line 461 165 461 178 " + ink + " 2");
        const Calls frame = frameOf(s);
        EXPECT_NE(findRun(frame, expected), notFound);
        EXPECT_NE(findRun(frame, button({268, 603, 66, 32}, "EQ", on)), notFound);
    }
}

// ---- DITHER ------------------------------------------------------------------------

struct DitherCase {
    const char* name;
    double dither;     // legacy "Dither YES / NO", normalised: below 0.5 is on
    double algorithm;  // "Dither Algorithm", normalised: 0.5 and up is TPDF
    double bits;       // plain "TPDF Target Bits" choice
    int litRow;        // -1: none
};
void PrintTo(const DitherCase& c, std::ostream* os) { *os << c.name; }

class ProceduralDither : public ::testing::TestWithParam<DitherCase> {};

TEST_P(ProceduralDither, LightsOnlyTheChosenTpdfTarget) {
    const auto& c = GetParam();
    Surface s;
    s.legacyValues[8] = c.dither;
    s.extraValues[extra::ditherAlgorithm] = c.algorithm;
    setPlain(s, extra::tpdfTargetBits, c.bits);
    const Calls frame = frameOf(s);

    const bool on = c.dither < 0.5;
    Calls expected = button({977, 224, 101, 34}, on ? "ON" : "OFF", on);
    const char* labels[] = {"16 bit", "20 bit", "24 bit"};
    for (int k = 0; k < 3; ++k) {
        const int y = 329 + 57 * k;
        const auto at = [&](int dy) { return std::to_string(y + dy); };
        if (k == c.litRow) expected.push_back("ellipse {981," + at(-13) + ",26,26} 0x33FFDA78 0x8FFBC38 0x0");
        expected.push_back("ellipse {985," + at(-9) + ",18,18} 0xFF030503 0xFF171B14 0xFFA7A18A");
        if (k == c.litRow) expected.push_back("ellipse {988," + at(-6) + ",12,12} 0xFFFFF6B9 0xFFFFB733 0xFFFFDC81");
        expected.push_back(text(labels[k], "{1013," + at(-18) + ",78,36}", "19", "0xFF100F0C", 0));
    }
    expected.push_back(text("32-bit FLOAT", "{968,487,116,23}", "13", "0xFF100F0C", 1));
    expected.push_back(text("No dither for Float", "{962,509,129,18}", "11", "0xFF100F0C", 1));
    expected.push_back(text("TYPE", "{970,531,112,20}", "12", "0xFF100F0C", 1));
    append(expected, selector({966, 558, 122, 35}, c.algorithm >= 0.5 ? "TPDF" : "FILTERED", true));
    expected.push_back(text("Floating output", "{961,607,132,20}", "10", "0xFF100F0C", 1));
    expected.push_back(text("does not set export", "{956,627,142,16}", "9", "0xFF100F0C", 1));
    EXPECT_NE(findRun(frame, expected), notFound);
}

INSTANTIATE_TEST_SUITE_P(Panel, ProceduralDither,
                         ::testing::Values(DitherCase{"offSelectsNothing", 1.0, 1.0, 1, -1},
                                           DitherCase{"filteredSelectsNothing", 0.0, 0.0, 1, -1},
                                           DitherCase{"tpdf16", 0.0, 1.0, 0, 0},
                                           DitherCase{"tpdf20", 0.0, 1.0, 1, 1},
                                           DitherCase{"tpdf24", 0.0, 1.0, 2, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- SETTINGS ----------------------------------------------------------------------

struct SettingsCase {
    const char* name;
    double rate;
    double oversampling;  // plain choice: 0 = 1x, 1 = 2x, 2 = 4x
    double uiScale;       // plain choice 0 ... 4
    double metering;      // normalised
    const char* factorLabel;
    const char* scaleLabel;
    const char* meteringLabel;
};
void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.name; }

class ProceduralSettings : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(ProceduralSettings, ShowsWhatTheSignalPathRuns) {
    const auto& c = GetParam();
    Surface s;
    s.hostSampleRate = c.rate;
    setPlain(s, extra::dynamicsOversampling, c.oversampling);
    setPlain(s, extra::uiScale, c.uiScale);
    s.extraValues[extra::meteringMode] = c.metering;

    const std::string engraving = "0xFF100F0C";
    Calls expected = {text("OVERSAMPLING", "{1124,208,168,22}", "12", engraving, 0)};
    append(expected, selector({1124, 234, 168, 42}, c.factorLabel, true));
    expected.push_back(text("LOOKAHEAD", "{1124,291,168,22}", "12", engraving, 0));
    append(expected, selector({1124, 317, 168, 38}, "Unavailable", false));
    expected.push_back(text("METERING", "{1124,370,168,20}", "12", engraving, 0));
    append(expected, selector({1124, 394, 168, 38}, c.meteringLabel, true));
    expected.push_back(text("UI SCALE", "{1124,442,168,20}", "12", engraving, 0));
    append(expected, selector({1124, 466, 168, 38}, c.scaleLabel, true));
    EXPECT_NE(findRun(frameOf(s), expected), notFound);
}

INSTANTIATE_TEST_SUITE_P(
    Panel, ProceduralSettings,
    ::testing::Values(SettingsCase{"defaults", 48000, 0, 1, 0.0, "1x", "100%", "PEAK"},
                      SettingsCase{"fourTimesAt48k", 48000, 2, 0, 1.0, "4x", "75%", "RMS"},
                      SettingsCase{"twiceAt96k", 96000, 1, 2, 0.5, "2x", "125%", "RMS"},
                      SettingsCase{"fourTimesLimitedAt192k", 192000, 2, 3, 0.49, "2x", "150%", "PEAK"},
                      SettingsCase{"fourTimesLimitedAt384k", 384000, 2, 4, 0.0, "1x", "200%", "PEAK"},
                      SettingsCase{"rateNotUsable", 0, 2, 4, 0.0, "1x", "200%", "PEAK"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- OUTPUT ------------------------------------------------------------------------

// The ceiling opens the plate, between its title and the meter wells.
TEST(ProceduralSections, OutputPlateShowsTheCeilingAboveItsMeters) {
    Surface s;
    setRaw(s, ambrel::Parameter::outputCeiling, -30);
    Calls expected = {text("CEILING", "{1340,209,60,21}", "11", "0xFF100F0C", 2)};
    append(expected, recorded([](Canvas& c) { paint::readoutBox(c, {1406, 208, 96, 22}); }));
    expected.push_back(text("-0.30 dB", "{1406,208,96,22}", "14", "0xFFD4EFFF", 1));
    append(expected, recorded([](Canvas& c) { paint::meter(c, 1361, 301, 0, 0, false); }));
    EXPECT_NE(findRun(frameOf(s), expected), notFound);
}

TEST(ProceduralSections, LinkAndSnapshotButtonsFollowGangAndSlot) {
    struct Case {
        double gang;
        std::int32_t slot;
        bool a, b;
    };
    for (const Case c : {Case{1.0, 0, true, false}, Case{0.0, 1, false, true}, Case{0.0, 5, false, false}}) {
        SCOPED_TRACE(c.slot);
        Surface s;
        s.legacyValues[5] = c.gang;
        s.snapshotSlot = c.slot;
        Calls expected = recorded([](Canvas& cv) { paint::scale(cv, 1473, 301); });
        append(expected, button({1336, 594, 42, 48}, "", c.gang >= 0.5));
        expected.push_back("arc {1344,612,15,12} -70 300 0xFFD4EFFF 2");
        expected.push_back("arc {1355,612,15,12} 110 300 0xFFD4EFFF 2");
        append(expected, button({1381, 594, 36, 48}, "A", c.a));
        append(expected, button({1420, 594, 36, 48}, "B", c.b));
        append(expected, button({1459, 594, 68, 48}, "", false));
        append(expected, recorded([](Canvas& cv) {
                   paint::arrowLabel(cv, {1459, 594, 68, 48}, "A", "B", 14, paint::pushButtonInk,
                                     paint::ArrowHeads::both);
               }));
        // The bottom strip follows the output section directly.
        expected.push_back("box {64,671,1472,99} 8 0xFF02090C 0xFF111B1E 0xFF78887C");
        EXPECT_NE(findRun(frameOf(s), expected), notFound);
    }
}

// ---- ATTENUATION and RELEASE -------------------------------------------------------

TEST(ProceduralSections, AttenuationPlateCarriesTheReleaseFader) {
    Surface s;
    s.meterLevel[2] = 4.5;
    s.legacyValues[2] = 1.0;
    const std::string engraving = "0xFF100F0C";
    Calls expected = recorded([](Canvas& c) { paint::meter(c, 706, 324, 4.5, 0, true); });
    append(expected, recorded([](Canvas& c) { paint::meter(c, 759, 324, 4.5, 0, true); }));
    append(expected, recorded([](Canvas& c) { paint::scale(c, 792, 324); }));
    expected.push_back(text("LINKED L / R", "{690,566,134,22}", "10", engraving, 1));
    expected.push_back(text("4.5 dB", "{690,595,134,30}", "17", engraving, 1));
    expected.push_back(text("RELEASE", "{842,225,96,30}", "18", engraving, 1));
    append(expected, recorded([](Canvas& c) { paint::fader(c, 885, 274, 547, 1.0, 0xffbce9ffu); }));
    expected.push_back("line 901 283 906 283 " + engraving + " 1");
    expected.push_back("line 901 538 906 538 " + engraving + " 1");
    expected.push_back(text("SLOW", "{907,270,37,25}", "10", engraving, 0));
    expected.push_back(text("FAST", "{907,526,37,25}", "10", engraving, 0));
    append(expected, recorded([](Canvas& c) { paint::readoutBox(c, {857, 599, 78, 29}); }));
    expected.push_back(text("1000.00", "{857,599,78,29}", "17", "0xFFBCE9FF", 1));
    expected.push_back(text("ms", "{857,628,78,15}", "10", engraving, 1));
    EXPECT_NE(findRun(frameOf(s), expected), notFound);
}

} // namespace
