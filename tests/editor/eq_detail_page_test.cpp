#include "overlay_canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using norvik::Surface;
using overlaytest::OverlayCanvas;
using overlaytest::Segment;
using overlaytest::drawn;
using overlaytest::setPlain;

constexpr std::uint32_t eqEnable = 316;
constexpr std::uint32_t eqChannel = 372;
constexpr std::uint32_t midOffset = 40;
constexpr std::uint32_t sideOffset = 56;

// Stereo-bank IDs of band b.
constexpr std::uint32_t frequencyId(unsigned b) { return 300 + 4 * b; }
constexpr std::uint32_t gainId(unsigned b) { return 301 + 4 * b; }
constexpr std::uint32_t qId(unsigned b) { return 302 + 4 * b; }
constexpr std::uint32_t enableId(unsigned b) { return 303 + 4 * b; }

Surface eqPage() {
    Surface s;
    s.page = 1;
    return s;
}

float highestPoint(const std::vector<Segment>& curve) {
    float y = curve.front().y1;
    for (const auto& s : curve) y = std::min(y, s.y2);
    return y;
}

float lowestPoint(const std::vector<Segment>& curve) {
    float y = curve.front().y1;
    for (const auto& s : curve) y = std::max(y, s.y2);
    return y;
}

TEST(EqResponseCurve, IsOneUnitSegmentsJoinedFromTheZeroDbLine) {
    Surface s = eqPage();
    setPlain(s, gainId(1), 9);  // a bent curve, so the joins are checked on real data
    const auto curve = drawn(s).curve();
    ASSERT_EQ(curve.size(), 779u);
    EXPECT_EQ(curve.front().x1, 389.0f);
    EXPECT_EQ(curve.front().y1, 323.0f);
    for (std::size_t i = 0; i < curve.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(curve[i].x2, 390.0f + static_cast<float>(i));
        if (i > 0) {
            EXPECT_EQ(curve[i].x1, curve[i - 1].x2);
            EXPECT_EQ(curve[i].y1, curve[i - 1].y2);
        }
    }
}

TEST(EqResponseCurve, IsTheStraightZeroDbLineWhenNothingShapesTheSound) {
    struct Case {
        const char* name;
        std::function<void(Surface&)> setUp;
    };
    const Case cases[] = {
        {"all bands at 0 dB", [](Surface&) {}},
        {"EQ Enable off",
         [](Surface& s) {
             for (unsigned b = 0; b < 4; ++b) setPlain(s, gainId(b), b % 2 ? 12 : -12);
             setPlain(s, eqEnable, 0);
         }},
        {"every band bypassed",
         [](Surface& s) {
             for (unsigned b = 0; b < 4; ++b) {
                 setPlain(s, gainId(b), 18);
                 setPlain(s, enableId(b), 0);
             }
         }},
        {"only another bank boosted",
         [](Surface& s) { setPlain(s, gainId(2) + midOffset, 18); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Surface s = eqPage();
        c.setUp(s);
        const auto curve = drawn(s).curve();
        ASSERT_EQ(curve.size(), 779u);
        for (const auto& seg : curve) {
            ASSERT_EQ(seg.y1, 323.0f) << "at x " << seg.x1;
            ASSERT_EQ(seg.y2, 323.0f) << "at x " << seg.x2;
        }
    }
}

TEST(EqResponseCurve, PeaksWhereTheBandIsTuned) {
    Surface s = eqPage();
    setPlain(s, frequencyId(1), 1000);
    setPlain(s, gainId(1), 6);
    const auto curve = drawn(s).curve();
    const auto peak = std::min_element(curve.begin(), curve.end(),
                                       [](const Segment& a, const Segment& b) { return a.y2 < b.y2; });
    // 1 kHz sits at 780 log(50) / log(1000) units from the left edge; 6 dB is 170/6 units.
    EXPECT_NEAR(peak->x2, 389.0 + 780.0 * std::log(50.0) / std::log(1000.0), 1.0);
    EXPECT_NEAR(peak->y2, 323.0 - 6.0 * 170.0 / 36.0, 0.05);
    EXPECT_EQ(curve.front().y1, 323.0f);
}

TEST(EqResponseCurve, ExtremeBoostsAndCutsAreClippedAtThePlotEdges) {
    struct Case {
        const char* name;
        double gain;
        float edge;
    };
    for (const Case c : {Case{"+24 dB from two bands", 12, 238}, Case{"-36 dB from two bands", -18, 408}}) {
        SCOPED_TRACE(c.name);
        Surface s = eqPage();
        setPlain(s, frequencyId(1), 1000);
        setPlain(s, frequencyId(2), 1000);
        setPlain(s, gainId(1), c.gain);
        setPlain(s, gainId(2), c.gain);
        const auto curve = drawn(s).curve();
        const auto atEdge = std::count_if(curve.begin(), curve.end(), [&](const Segment& seg) { return seg.y2 == c.edge; });
        EXPECT_GT(atEdge, 5);
        EXPECT_GE(highestPoint(curve), 238.0f);
        EXPECT_LE(lowestPoint(curve), 408.0f);
    }
}

TEST(EqResponseCurve, AStoredGainBeyondTheRangeDrawsLikeEighteenDb) {
    const auto curveWithStoredGain = [](double normalized) {
        Surface s = eqPage();
        setPlain(s, frequencyId(1), 1000);
        s.extraValues[static_cast<std::size_t>(norvik::extraIndex(gainId(1)))] = normalized;
        return drawn(s).curve();
    };
    const auto beyond = curveWithStoredGain(1.5);  // would be +36 dB
    const auto top = curveWithStoredGain(1.0);     // +18 dB
    ASSERT_EQ(beyond.size(), top.size());
    for (std::size_t i = 0; i < top.size(); ++i) {
        ASSERT_EQ(beyond[i].y2, top[i].y2) << i;
    }
    EXPECT_NEAR(highestPoint(top), 238.0f, 0.05f);
}

// At a low rate the curve stops rising with frequency at 0.45 times the rate and stays
// flat to the right edge instead of reaching past the Nyquist frequency.
TEST(EqResponseCurve, StopsAtTheTopOfTheHostBand) {
    Surface s = eqPage();
    s.hostSampleRate = 8000;
    setPlain(s, frequencyId(3), 3000);
    setPlain(s, gainId(3), 12);
    const auto curve = drawn(s).curve();
    // 20 * 1000^(i / 780) reaches 3600 Hz between i = 586 and 587.
    for (std::size_t i = 587; i < curve.size(); ++i) {
        ASSERT_EQ(curve[i].y2, curve.back().y2) << i;
    }
    EXPECT_NE(curve[580].y2, curve.back().y2);
    for (const auto& seg : curve) {
        ASSERT_TRUE(seg.y2 >= 238.0f && seg.y2 <= 408.0f) << seg.x2;
    }
}

TEST(EqDetailPage, DrawsSubtitleGraphAndGridAfterTheFrame) {
    const Surface s = eqPage();
    const auto canvas = drawn(s);
    const auto& calls = canvas.calls;
    ASSERT_GT(calls.size(), overlaytest::frameCallCount + 17);
    const auto at = [&](std::size_t i) { return calls[overlaytest::frameCallCount + i]; };
    EXPECT_EQ(at(0), "text \"EDITING STEREO\" {389,211,780,22} 13 0xFFD4EFFF regular 0");
    EXPECT_EQ(at(1), "box {391,242,780,170} 3 0xFF000000 0xFF020607 0xFF030506");
    EXPECT_EQ(at(2), "box {389,238,780,170} 2 0xFF071012 0xFF0B171B 0xFF71817B");
    const char* labels[] = {"18", "12", "6", "0", "-6", "-12", "-18"};
    for (int j = 0; j < 7; ++j) {
        SCOPED_TRACE(j);
        const float y = static_cast<float>(j) * 170.0f / 6.0f + 238.0f;
        std::ostringstream line, text;
        line << "line 389 " << y << " 1169 " << y << " 0xFF283534 1";
        text << "text \"" << labels[j] << "\" {393," << y - 9.0f << ",32,18} 10 0xFFBCC1B9 regular 0";
        EXPECT_EQ(at(3 + 2 * static_cast<std::size_t>(j)), line.str());
        EXPECT_EQ(at(4 + 2 * static_cast<std::size_t>(j)), text.str());
    }
    // The curve follows the grid directly.
    EXPECT_EQ(at(17).rfind("line 389 323 390 ", 0), 0u) << at(17);
}

TEST(EqDetailPage, BandRowsShowTheDefaultBank) {
    const Surface s = eqPage();
    const auto canvas = drawn(s);
    const std::vector<std::string> firstRow = {
        "text \"LOW\" {385,437,76,30} 13 0xFFE8E7DE regular 0",
        "box {469,437,178,30} 2 0xFF070C0F 0xFF172226 0xFFB2B9A7",
        "text \"80.0 Hz\" {469,437,178,30} 17 0xFFD4EFFF regular 1",
        "box {674,437,145,30} 2 0xFF070C0F 0xFF172226 0xFFB2B9A7",
        "text \"Q 1.00\" {674,437,145,30} 17 0xFFD4EFFF regular 1",
        "box {847,440,123,30} 4 0xFF05090A 0xFF020506 0xFF030506",
        "box {846,437,123,30} 4 0xFF554626 0xFF14191A 0xFFD4EFFF",
        "line 851 439 964 439 0xFFD6D4C4 1",
        "line 851 465 964 465 0xFF080D0E 1",
        "text \"ENABLED\" {846,436,123,30} 14 0xFFD4EFFF regular 1",
    };
    ASSERT_GE(canvas.calls.size(), 4 * firstRow.size());
    const std::vector<std::string> tail(canvas.calls.end() - 4 * static_cast<long>(firstRow.size()),
                                        canvas.calls.end() - 3 * static_cast<long>(firstRow.size()));
    EXPECT_EQ(tail, firstRow);

    struct Row {
        const char* label;
        int y;
        const char* frequency;
    };
    for (const Row r : {Row{"LO MID", 476, "350.0 Hz"}, Row{"HI MID", 515, "2500.0 Hz"},
                        Row{"HIGH", 554, "10000.0 Hz"}}) {
        SCOPED_TRACE(r.label);
        const std::string y = std::to_string(r.y);
        EXPECT_TRUE(canvas.drew("text \"" + std::string(r.label) + "\" {385," + y + ",76,30} 13 0xFFE8E7DE regular 0"));
        EXPECT_TRUE(canvas.drew("text \"" + std::string(r.frequency) + "\" {469," + y + ",178,30} 17 0xFFD4EFFF regular 1"));
        EXPECT_TRUE(canvas.drew("text \"Q 1.00\" {674," + y + ",145,30} 17 0xFFD4EFFF regular 1"));
        EXPECT_TRUE(canvas.drew("text \"ENABLED\" {846," + std::to_string(r.y - 1) + ",123,30} 14 0xFFD4EFFF regular 1"));
    }
}

TEST(EqDetailPage, FieldsFormatFrequencyAndQ) {
    struct Case {
        double frequency;
        double q;
        const char* frequencyText;
        const char* qText;
    };
    const Case cases[] = {
        {2500, 0.2, "2500.0 Hz", "Q 0.20"},
        {500, 12, "500.0 Hz", "Q 12.00"},
        {8000, 1.55, "8000.0 Hz", "Q 1.55"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frequencyText);
        Surface s = eqPage();
        setPlain(s, frequencyId(2), c.frequency);
        setPlain(s, qId(2), c.q);
        const auto canvas = drawn(s);
        EXPECT_TRUE(canvas.drew("text \"" + std::string(c.frequencyText) + "\" {469,515,178,30} 17 0xFFD4EFFF regular 1"));
        EXPECT_TRUE(canvas.drew("text \"" + std::string(c.qText) + "\" {674,515,145,30} 17 0xFFD4EFFF regular 1"));
    }
}

TEST(EqDetailPage, ABypassedBandShowsANormalButton) {
    Surface s = eqPage();
    setPlain(s, enableId(3), 0);
    const auto canvas = drawn(s);
    EXPECT_TRUE(canvas.drew("box {846,554,123,30} 4 0xFF344044 0xFF0B1012 0xFFA0AAA5"));
    EXPECT_TRUE(canvas.drew("text \"BYPASSED\" {846,554,123,30} 14 0xFFE8E7DE regular 1"));
    EXPECT_TRUE(canvas.drew("text \"ENABLED\" {846,514,123,30} 14 0xFFD4EFFF regular 1"));
}

// Whatever bank "EQ channel" selects, the subtitle, every field, every enable button and
// the curve show that bank and nothing of the other two.
TEST(EqDetailPage, ShowsTheBankEqChannelSelects) {
    struct Case {
        double channel;
        std::uint32_t offset;
        const char* subtitle;
    };
    for (const Case c : {Case{0, 0, "EDITING STEREO"}, Case{1, midOffset, "EDITING MID"},
                         Case{2, sideOffset, "EDITING SIDE"}}) {
        SCOPED_TRACE(c.subtitle);
        Surface s = eqPage();
        setPlain(s, eqChannel, c.channel);
        // The selected bank gets distinctive values; the others keep their defaults.
        setPlain(s, frequencyId(0) + c.offset, 125);
        setPlain(s, qId(1) + c.offset, 4.5);
        setPlain(s, enableId(2) + c.offset, 0);
        setPlain(s, gainId(0) + c.offset, 6);

        const auto canvas = drawn(s);
        EXPECT_TRUE(canvas.drew("text \"" + std::string(c.subtitle) + "\" {389,211,780,22} 13 0xFFD4EFFF regular 0"));
        EXPECT_TRUE(canvas.drew("text \"125.0 Hz\" {469,437,178,30} 17 0xFFD4EFFF regular 1"));
        EXPECT_TRUE(canvas.drew("text \"Q 4.50\" {674,476,145,30} 17 0xFFD4EFFF regular 1"));
        EXPECT_TRUE(canvas.drew("text \"BYPASSED\" {846,515,123,30} 14 0xFFE8E7DE regular 1"));
        EXPECT_TRUE(canvas.drew("text \"ENABLED\" {846,553,123,30} 14 0xFFD4EFFF regular 1"));
        EXPECT_LT(highestPoint(canvas.curve()), 323.0f - 5.0f * 170.0f / 36.0f);
    }
}

TEST(OverlayText, NeverShowsANegativeZero) {
    Surface s;
    setPlain(s, 332, 2);
    for (const int page : {1, 2}) {
        s.page = page;
        for (const auto& text : drawn(s).strings) {
            EXPECT_EQ(text.find("-0"), std::string::npos) << text;
        }
    }
}

} // namespace
