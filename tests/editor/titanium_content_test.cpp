#include "norvik/dsp/extras.h"
#include "norvik/editor/painters.h"
#include "norvik/editor/surface.h"
#include "support/recording_canvas.h"
#include "titanium_canvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using norvik::Canvas;
using norvik::Rect;
using norvik::Surface;
using titaniumtest::PanelCanvas;
using titaniumtest::setPlainExtra;
using titaniumtest::setRaw;
using Param = ambrel::Parameter;

constexpr std::uint32_t ink = 0xfff5faffu;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr std::uint32_t accent = 0xffd4efffu;

double& extra(Surface& s, int index) { return s.extraValues[static_cast<std::size_t>(index)]; }
double& lv(Surface& s, Param p) { return s.legacyValues[ambrel::index(p)]; }

// ---- the element rules, written out in artwork pixels ------------------------------------

void readout(Canvas& c, Rect r, const std::string& text, float size = 22.0f) {
    c.box(r, 2, 0xff020406u, 0xff090d10u, 0xff8c9599u);
    c.text(text, r, size, ink, false, 1);
}

void button(Canvas& c, Rect r, const std::string& label, bool active, std::uint32_t labelColour = 0) {
    c.image(4, r);
    if (active) {
        c.box({r.x + 2, r.y + 2, r.w - 4, r.h - 4}, 2, 0x335fb3ecu, 0x112c6f9cu, accent);
        c.line(r.x + 3, r.y + 3, r.x + r.w - 3, r.y + 3, ink, 1);
    }
    c.text(label, r, 19, labelColour != 0 ? labelColour : (active ? accent : ink), false, 1);
}

// The copy button's label is drawn as words and an arrow shape, never as an arrow glyph.
void copyButton(Canvas& c) {
    button(c, {1645, 790, 55, 47}, "", false);
    norvik::paint::arrowLabel(c, {1645, 790, 55, 47}, "A", "B", 19, ink, norvik::paint::ArrowHeads::forward);
}

void selector(Canvas& c, Rect plate, Rect label, const std::string& text, float size, float x0, float top) {
    c.image(4, plate);
    c.text(text, label, size, ink, false, 0);
    c.line(x0, top + 24, x0 + 5, top + 28, accent, 2);
    c.line(x0 + 5, top + 28, x0 + 10, top + 24, accent, 2);
}

void wordLengthRows(Canvas& c, int selectedRow) {
    for (int row = 0; row < 4; ++row) {
        const float y = 379.0f + 50.0f * static_cast<float>(row);
        c.ellipse({1118, y, 25, 25}, 0xff020507u, 0xff10171cu, 0xffcad3dau);
        if (row != selectedRow) continue;
        c.ellipse({1120, y + 2, 21, 21}, 0xffbcecffu, 0xff386987u, 0xffb6e7ffu);
        c.ellipse({1124, y + 6, 13, 13}, ink, ink, 0);
    }
}

void fader(Canvas& c, float x, float y, std::uint32_t image, Rect cap) {
    c.line(x, y, x, 742, 0x337ecaf2u, 8);
    c.line(x, y, x, 742, accent, 2);
    c.image(image, cap);
}

// Normalised value of an EQ gain showing `db`.
double gainValue(std::uint32_t id, double db) {
    return norvik::normalized(static_cast<unsigned>(norvik::extraIndex(id)), db);
}

std::vector<std::string> drawnInArtworkUnits(const std::function<void(Canvas&)>& draw) {
    norvik::testing::RecordingCanvas target;
    target.images = {0, 1, 2, 3, 4, 5};
    norvik::ReferenceCanvas artwork(target);
    draw(artwork);
    return target.calls;
}

// ---- exact content of each layer --------------------------------------------------------

struct ContentCase {
    const char* name;
    std::uint32_t layer;
    std::function<void(Surface&)> setup;
    std::function<void(Canvas&)> expected;
};

class TitaniumContent : public ::testing::TestWithParam<ContentCase> {};

TEST_P(TitaniumContent, DrawsTheLayerFromTheModel) {
    Surface surface;
    GetParam().setup(surface);
    PanelCanvas canvas;
    canvas.frame(surface);
    EXPECT_EQ(canvas.content(GetParam().layer), drawnInArtworkUnits(GetParam().expected));
}

const auto none = [](Surface&) {};

INSTANTIATE_TEST_SUITE_P(
    Titanium, TitaniumContent,
    ::testing::Values(
        ContentCase{"headerStereo", 1, none,
                    [](Canvas& c) {
                        c.text("STEREO", {99, 78, 172, 39}, 22, ink, false, 0);
                        c.text("48000 Hz", {319, 78, 183, 39}, 22, ink, false, 0);
                    }},
        ContentCase{"headerMono", 1,
                    [](Surface& s) {
                        s.hostStereo = false;
                        s.hostSampleRate = 44100.0;
                    },
                    [](Canvas& c) {
                        c.text("MONO", {99, 78, 172, 39}, 22, ink, false, 0);
                        c.text("44100 Hz", {319, 78, 183, 39}, 22, ink, false, 0);
                    }},
        ContentCase{"gearHasOnlyItsRings", 2, none, [](Canvas&) {}},
        ContentCase{"inputMeters", 3,
                    [](Surface& s) {
                        s.meterLevel[0] = 1.0;
                        s.meterPeak[0] = 1.0;
                        s.meterLevel[1] = 0.5;
                        s.meterPeak[1] = 0.001;
                    },
                    [](Canvas& c) {
                        norvik::paint::titaniumMeter(c, 113, 439, 1.0, 1.0, false);
                        norvik::paint::titaniumMeter(c, 188, 439, 0.5, 0.001, false);
                    }},
        ContentCase{"trims", 4,
                    [](Surface& s) {
                        setRaw(s, Param::inputLeft, -600);
                        setRaw(s, Param::inputRight, -3);  // -0.03 dB reads 0.0, not -0.0
                    },
                    [](Canvas& c) {
                        readout(c, {85, 714, 84, 37}, "-6.0");
                        readout(c, {179, 714, 84, 37}, "0.0");
                    }},
        ContentCase{"hard", 5, [](Surface& s) { setRaw(s, Param::hardSoft, 0); },
                    [](Canvas& c) {
                        button(c, {80, 789, 88, 48}, "HARD", true);
                        button(c, {176, 789, 97, 48}, "SOFT", false);
                    }},
        ContentCase{"soft", 5, [](Surface& s) { setRaw(s, Param::hardSoft, 1); },
                    [](Canvas& c) {
                        button(c, {80, 789, 88, 48}, "HARD", false);
                        button(c, {176, 789, 97, 48}, "SOFT", true);
                    }},
        ContentCase{"eqPowerOn", 6, [](Surface& s) { extra(s, norvik::extra::eqEnable) = 1.0; },
                    [](Canvas& c) { c.image(5, {508, 155, 51, 51}); }},
        ContentCase{"eqPowerOffIsDimmed", 6, [](Surface& s) { extra(s, norvik::extra::eqEnable) = 0.0; },
                    [](Canvas& c) {
                        c.image(5, {508, 155, 51, 51});
                        c.box({511, 158, 45, 45}, 3, 0x88151c20u, 0x88151c20u, 0xff6b757bu);
                    }},
        ContentCase{"stereoHighKnob", 10, [](Surface& s) { setPlainExtra(s, 313, 6.0); },
                    [](Canvas& c) {
                        c.image(1, {378, 232, 102, 102});
                        norvik::paint::spoke(c, 428, 280, 135.0 + 270.0 * gainValue(313, 6.0), 26, 43, ink, 2);
                        readout(c, {490, 268, 64, 29}, "6.0 dB", 16);
                    }},
        ContentCase{"sideLowKnob", 13,
                    [](Surface& s) {
                        extra(s, norvik::extra::eqChannel) = 1.0;
                        setPlainExtra(s, 357, -3.3);
                        setPlainExtra(s, 301, 12.0);  // the Stereo bank is not shown
                    },
                    [](Canvas& c) {
                        c.image(1, {378, 634, 102, 102});
                        norvik::paint::spoke(c, 428, 682, 135.0 + 270.0 * gainValue(357, -3.3), 26, 43, ink, 2);
                        readout(c, {490, 670, 64, 29}, "-3.3 dB", 16);
                    }},
        ContentCase{"knobJustBelowZeroReadsZero", 12,
                    [](Surface& s) { extra(s, norvik::extraIndex(305)) = 0.5 - 1e-12; },  // Stereo LOW MID Gain
                    [](Canvas& c) {
                        c.image(1, {378, 500, 102, 102});
                        norvik::paint::spoke(c, 428, 548, 135.0 + 270.0 * (0.5 - 1e-12), 26, 43, ink, 2);
                        readout(c, {490, 536, 64, 29}, "0.0 dB", 16);
                    }},
        ContentCase{"eqButtonsStereo", 14, [](Surface& s) { extra(s, norvik::extra::eqEnable) = 1.0; },
                    [](Canvas& c) {
                        button(c, {309, 789, 74, 48}, "EQ", true);
                        button(c, {390, 789, 80, 48}, "M/S", false);
                        button(c, {479, 789, 76, 48}, "FREQ", false);
                    }},
        ContentCase{"eqButtonsMidOnAMonoTrack", 14,
                    [](Surface& s) {
                        extra(s, norvik::extra::eqEnable) = 0.0;
                        extra(s, norvik::extra::eqChannel) = 0.5;
                        s.hostStereo = false;
                    },
                    [](Canvas& c) {
                        button(c, {309, 789, 74, 48}, "EQ", false);
                        button(c, {390, 789, 80, 48}, "MID", true, 0xff838c94u);
                        button(c, {479, 789, 76, 48}, "FREQ", false);
                    }},
        ContentCase{"eqButtonsSide", 14, [](Surface& s) { extra(s, norvik::extra::eqChannel) = 1.0; },
                    [](Canvas& c) {
                        button(c, {309, 789, 74, 48}, "EQ", true);
                        button(c, {390, 789, 80, 48}, "SIDE", true);
                        button(c, {479, 789, 76, 48}, "FREQ", false);
                    }},
        ContentCase{"thresholdFaderHalfway", 20, [](Surface& s) { lv(s, Param::threshold) = 0.5; },
                    [](Canvas& c) { fader(c, 652, 494.5f, 2, {617, 441.5f, 70, 106}); }},
        ContentCase{"thresholdFaderTop", 20, [](Surface& s) { lv(s, Param::threshold) = 1.0; },
                    [](Canvas& c) { fader(c, 652, 289, 2, {617, 236, 70, 106}); }},
        ContentCase{"thresholdAtZeroHasNoMinus", 21, [](Surface& s) { setRaw(s, Param::threshold, 0); },
                    [](Canvas& c) { readout(c, {596, 770, 147, 41}, "0.00 dB"); }},
        ContentCase{"threshold", 21, [](Surface& s) { setRaw(s, Param::threshold, -1234); },
                    [](Canvas& c) { readout(c, {596, 770, 147, 41}, "-12.34 dB"); }},
        ContentCase{"reductionColumns", 22, [](Surface& s) { s.meterLevel[2] = 7.3; },
                    [](Canvas& c) {
                        norvik::paint::titaniumMeter(c, 812, 487, 7.3, 0.0, true);
                        norvik::paint::titaniumMeter(c, 874, 487, 7.3, 0.0, true);
                    }},
        ContentCase{"reductionReadout", 23, [](Surface& s) { s.meterLevel[2] = 12.36; },
                    [](Canvas& c) { readout(c, {802, 769, 123, 40}, "12.4 dB"); }},
        ContentCase{"reductionJustBelowZeroReadsZero", 23, [](Surface& s) { s.meterLevel[2] = -0.01; },
                    [](Canvas& c) { readout(c, {802, 769, 123, 40}, "0.0 dB"); }},
        ContentCase{"releaseFader", 24, [](Surface& s) { lv(s, Param::release) = 0.25; },
                    [](Canvas& c) {
                        c.line(1003, 612.75f, 1003, 742, 0x337ecaf2u, 8);
                        c.line(1003, 612.75f, 1003, 742, accent, 2);
                        c.image(3, {969.5f, 560.75f, 67, 104});
                    }},
        // A stored value that is not finite reads as normalised 0 instead of stopping the
        // frame in the legacy conversion; the cap stays on its track.
        ContentCase{"nanThresholdFaderSitsAtTheBottom", 20, [](Surface& s) { lv(s, Param::threshold) = nan; },
                    [](Canvas& c) { fader(c, 652, 700, 2, {617, 647, 70, 106}); }},
        ContentCase{"nanThresholdReadsAsTheLowestValue", 21, [](Surface& s) { lv(s, Param::threshold) = nan; },
                    [](Canvas& c) { readout(c, {596, 770, 147, 41}, "-30.00 dB"); }},
        ContentCase{"releaseFaderBeyondItsTravel", 24, [](Surface& s) { lv(s, Param::release) = 1.5; },
                    [](Canvas& c) { fader(c, 1003, 351, 3, {969.5f, 299, 67, 104}); }},
        ContentCase{"knobBeyondItsTravel", 11, [](Surface& s) { extra(s, norvik::extraIndex(309)) = 1.5; },
                    [](Canvas& c) {
                        c.image(1, {378, 364, 102, 102});
                        norvik::paint::spoke(c, 428, 412, 405.0, 26, 43, ink, 2);
                        readout(c, {490, 400, 64, 29}, "18.0 dB", 16);
                    }},
        ContentCase{"nanKnobReadsAsTheMinimum", 11, [](Surface& s) { extra(s, norvik::extraIndex(309)) = nan; },
                    [](Canvas& c) {
                        c.image(1, {378, 364, 102, 102});
                        norvik::paint::spoke(c, 428, 412, 135.0, 26, 43, ink, 2);
                        readout(c, {490, 400, 64, 29}, "-18.0 dB", 16);
                    }},
        ContentCase{"releaseReadout", 25, [](Surface& s) { setRaw(s, Param::release, 2000); },
                    [](Canvas& c) { readout(c, {958, 769, 95, 40}, "20.00"); }},
        ContentCase{"ditherOn", 30, [](Surface& s) { setRaw(s, Param::dither, 0); },
                    [](Canvas& c) {
                        c.image(1, {1120, 232, 102, 102});
                        norvik::paint::spoke(c, 1170, 280, 270.0, 26, 43, accent, 2);
                        c.text("ON", {1131, 338, 80, 25}, 16, 0xff202a31u, false, 1);
                    }},
        ContentCase{"ditherOff", 30, [](Surface& s) { setRaw(s, Param::dither, 1); },
                    [](Canvas& c) {
                        c.image(1, {1120, 232, 102, 102});
                        norvik::paint::spoke(c, 1170, 280, 135.0, 26, 43, accent, 2);
                        c.text("OFF", {1131, 338, 80, 25}, 16, 0xff202a31u, false, 1);
                    }},
        ContentCase{"twentyBitTpdfFillsTheSecondRow", 31,
                    [](Surface& s) {
                        setRaw(s, Param::dither, 0);
                        extra(s, norvik::extra::ditherAlgorithm) = 1.0;
                        setPlainExtra(s, 321, 1.0);
                    },
                    [](Canvas& c) { wordLengthRows(c, 1); }},
        ContentCase{"twentyFourBitTpdf", 31,
                    [](Surface& s) {
                        setRaw(s, Param::dither, 0);
                        extra(s, norvik::extra::ditherAlgorithm) = 1.0;
                        setPlainExtra(s, 321, 2.0);
                    },
                    [](Canvas& c) { wordLengthRows(c, 2); }},
        ContentCase{"ditherOffFillsTheFloatRow", 31,
                    [](Surface& s) {
                        setRaw(s, Param::dither, 1);
                        extra(s, norvik::extra::ditherAlgorithm) = 1.0;
                    },
                    [](Canvas& c) { wordLengthRows(c, 3); }},
        ContentCase{"filteredDitherFillsNoRow", 31,
                    [](Surface& s) {
                        setRaw(s, Param::dither, 0);
                        extra(s, norvik::extra::ditherAlgorithm) = 0.0;
                    },
                    [](Canvas& c) { wordLengthRows(c, -1); }},
        ContentCase{"tpdfType", 32, [](Surface& s) { extra(s, norvik::extra::ditherAlgorithm) = 1.0; },
                    [](Canvas& c) { selector(c, {1106, 684, 134, 48}, {1118, 684, 89, 48}, "TPDF", 22, 1216, 682); }},
        ContentCase{"filteredTypeHasTheSmallerLabel", 32,
                    [](Surface& s) { extra(s, norvik::extra::ditherAlgorithm) = 0.0; },
                    [](Canvas& c) {
                        selector(c, {1106, 684, 134, 48}, {1118, 684, 89, 48}, "FILTERED", 17, 1216, 682);
                    }},
        ContentCase{"oversampling4x", 40, [](Surface& s) { setPlainExtra(s, 332, 2.0); },
                    [](Canvas& c) { selector(c, {1276, 264, 185, 48}, {1288, 264, 140, 48}, "4x", 22, 1437, 262); }},
        ContentCase{"oversamplingLimitedAt192k", 40,
                    [](Surface& s) {
                        setPlainExtra(s, 332, 2.0);
                        s.hostSampleRate = 192000.0;
                    },
                    [](Canvas& c) { selector(c, {1276, 264, 185, 48}, {1288, 264, 140, 48}, "2x", 22, 1437, 262); }},
        ContentCase{"oversamplingLimitedAt384k", 40,
                    [](Surface& s) {
                        setPlainExtra(s, 332, 2.0);
                        s.hostSampleRate = 384000.0;
                    },
                    [](Canvas& c) { selector(c, {1276, 264, 185, 48}, {1288, 264, 140, 48}, "1x", 22, 1437, 262); }},
        ContentCase{"lookaheadUnavailable", 41, none,
                    [](Canvas& c) {
                        c.image(4, {1276, 376, 185, 48});
                        c.text("Unavailable", {1288, 376, 140, 48}, 17, 0xffa5adb3u, false, 0);
                    }},
        ContentCase{"peakMetering", 42, [](Surface& s) { extra(s, norvik::extra::meteringMode) = 0.0; },
                    [](Canvas& c) { selector(c, {1276, 490, 185, 48}, {1288, 490, 140, 48}, "PEAK", 22, 1437, 488); }},
        ContentCase{"rmsMetering", 42, [](Surface& s) { extra(s, norvik::extra::meteringMode) = 1.0; },
                    [](Canvas& c) { selector(c, {1276, 490, 185, 48}, {1288, 490, 140, 48}, "RMS", 22, 1437, 488); }},
        ContentCase{"uiScale200", 43, [](Surface& s) { setPlainExtra(s, 331, 4.0); },
                    [](Canvas& c) { selector(c, {1276, 608, 185, 48}, {1288, 608, 140, 48}, "200%", 22, 1437, 606); }},
        ContentCase{"uiScale75", 43, [](Surface& s) { setPlainExtra(s, 331, 0.0); },
                    [](Canvas& c) { selector(c, {1276, 608, 185, 48}, {1288, 608, 140, 48}, "75%", 22, 1437, 606); }},
        ContentCase{"outputMeters", 50,
                    [](Surface& s) {
                        s.meterLevel[3] = 0.9;
                        s.meterPeak[3] = 0.95;
                        s.meterLevel[4] = 0.01;
                        s.meterPeak[4] = 0.5;
                    },
                    [](Canvas& c) {
                        norvik::paint::titaniumMeter(c, 1534, 439, 0.9, 0.95, false);
                        norvik::paint::titaniumMeter(c, 1606, 439, 0.01, 0.5, false);
                    }},
        ContentCase{"silentOutputReadsTheFloor", 51, none,
                    [](Canvas& c) {
                        readout(c, {1501, 714, 84, 37}, "-96.0");
                        readout(c, {1596, 714, 84, 37}, "-96.0");
                    }},
        ContentCase{"outputReadouts", 51,
                    [](Surface& s) {
                        s.meterLevel[3] = 1.0;
                        s.meterLevel[4] = 0.5;
                    },
                    [](Canvas& c) {
                        readout(c, {1501, 714, 84, 37}, "0.0");
                        readout(c, {1596, 714, 84, 37}, "-6.0");
                    }},
        ContentCase{"linkedOnSlotB", 52,
                    [](Surface& s) {
                        setRaw(s, Param::inputGang, 1);
                        s.snapshotSlot = 1;
                    },
                    [](Canvas& c) {
                        button(c, {1490, 790, 45, 47}, "", true);
                        c.arc({1500, 807, 17, 11}, -65, 290, ink, 2);
                        c.arc({1509, 800, 17, 11}, 110, 290, ink, 2);
                        button(c, {1540, 790, 45, 47}, "A", false);
                        button(c, {1592, 790, 47, 47}, "B", true);
                        copyButton(c);
                    }},
        ContentCase{"unlinkedOnSlotA", 52,
                    [](Surface& s) {
                        setRaw(s, Param::inputGang, 0);
                        s.snapshotSlot = 0;
                    },
                    [](Canvas& c) {
                        button(c, {1490, 790, 45, 47}, "", false);
                        c.arc({1500, 807, 17, 11}, -65, 290, ink, 2);
                        c.arc({1509, 800, 17, 11}, 110, 290, ink, 2);
                        button(c, {1540, 790, 45, 47}, "A", true);
                        button(c, {1592, 790, 47, 47}, "B", false);
                        copyButton(c);
                    }},
        // Hundredths of a dB as stored, the unit engraved under the narrow field.
        ContentCase{"ceilingAtFullScaleHasNoMinus", 53, [](Surface& s) { setRaw(s, Param::outputCeiling, 0); },
                    [](Canvas& c) { readout(c, {1647, 272, 57, 34}, "0.00", 17); }},
        ContentCase{"ceiling", 53, [](Surface& s) { setRaw(s, Param::outputCeiling, -1234); },
                    [](Canvas& c) { readout(c, {1647, 272, 57, 34}, "-12.34", 17); }},
        ContentCase{"ceilingAtItsLowest", 53, [](Surface& s) { setRaw(s, Param::outputCeiling, -3000); },
                    [](Canvas& c) { readout(c, {1647, 272, 57, 34}, "-30.00", 17); }},
        ContentCase{"nanCeilingReadsAsTheLowestValue", 53, [](Surface& s) { lv(s, Param::outputCeiling) = nan; },
                    [](Canvas& c) { readout(c, {1647, 272, 57, 34}, "-30.00", 17); }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- lit segments of the meter layers ----------------------------------------------------

struct LitCase {
    const char* name;
    std::size_t meter;  // index into meterLevel
    double level;
    std::vector<float> columns;  // x of the columns showing it, artwork pixels
    int lit;
};

class TitaniumMeterSegments : public ::testing::TestWithParam<LitCase> {};

TEST_P(TitaniumMeterSegments, LightsOneSegmentPerDecibel) {
    const auto& c = GetParam();
    Surface surface;
    surface.meterLevel[c.meter] = c.level;
    PanelCanvas canvas;
    canvas.frame(surface);
    for (const float x : c.columns) {
        SCOPED_TRACE(x);
        int segments = 0;
        for (const auto& b : canvas.boxes) {
            if (b.r.w == 24.0f * titaniumtest::s && b.r.x == x * titaniumtest::s) ++segments;
        }
        EXPECT_EQ(segments, c.lit);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Titanium, TitaniumMeterSegments,
    ::testing::Values(LitCase{"inputLeftFullScale", 0, 1.0, {113}, 48},
                      LitCase{"inputRightMinus6dB", 1, 0.5, {188}, 41},
                      LitCase{"inputAboveFullScale", 0, 4.0, {113}, 48},
                      LitCase{"inputBelowScale", 1, 0.003, {188}, 0},
                      LitCase{"inputSilent", 0, 0.0, {113}, 0},
                      LitCase{"inputNaN", 0, nan, {113}, 0},
                      LitCase{"reductionBothColumns", 2, 15.7, {812, 874}, 15},
                      LitCase{"reductionBeyondScale", 2, 60.0, {812, 874}, 48},
                      LitCase{"noReduction", 2, 0.0, {812, 874}, 0},
                      LitCase{"outputLeft", 3, std::pow(10.0, -12.5 / 20.0), {1534}, 35},
                      LitCase{"outputRightFullScale", 4, 1.0, {1606}, 48}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- no read-out ever shows a negative zero ----------------------------------------------

TEST(TitaniumReadouts, NothingPrintsANegativeZero) {
    Surface surface;
    setRaw(surface, Param::inputLeft, -3);
    setRaw(surface, Param::inputRight, -1);
    setRaw(surface, Param::threshold, 0);
    setRaw(surface, Param::outputCeiling, -0);
    surface.meterLevel[2] = -0.04;
    surface.meterLevel[3] = 0.99999;  // -0.0001 dB
    for (const std::uint32_t gain : {313u, 309u, 305u, 301u}) {
        surface.extraValues[static_cast<std::size_t>(norvik::extraIndex(gain))] = 0.5 - 1e-9;
    }
    PanelCanvas canvas;
    canvas.frame(surface);
    ASSERT_FALSE(canvas.texts.empty());
    int zeros = 0;
    for (const auto& t : canvas.texts) {
        std::string number = t.text;
        if (number.size() > 3 && number.compare(number.size() - 3, 3, " dB") == 0) number.resize(number.size() - 3);
        const bool allZero = !number.empty() && number.find_first_not_of("-0.") == std::string::npos &&
                             number.find('0') != std::string::npos;
        if (!allZero) continue;
        ++zeros;
        EXPECT_NE(number.front(), '-') << t.text;
    }
    EXPECT_EQ(zeros, 10) << "two trims, the threshold, the reduction, one output, four gains and the ceiling";
}

} // namespace
