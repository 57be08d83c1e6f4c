#include "editor/edit_recorder.h"
#include "norvik/editor/painters.h"
#include "panel_frame.h"
#include "titanium_link_stub.h"

#include <gtest/gtest.h>

#include <limits>
#include <tuple>

namespace {

using namespace paneltest;
using norvik::Canvas;
using norvik::Surface;
using norvik::testing::RecordingCanvas;
namespace paint = norvik::paint;

constexpr std::uint32_t accent = 0xffd4efffu;

TEST(ProceduralFrame, ArtworkHandsTheWholeFrameToTheArtworkRendering) {
    titaniumstub::calls = 0;
    titaniumstub::lastCanvas = nullptr;
    Surface s;
    s.page = 2;
    s.focus = 0;
    s.hover = 0;
    RecordingCanvas canvas;
    canvas.images = {0};
    s.draw(canvas, 1200, 700);

    EXPECT_EQ(titaniumstub::calls, 1);
    EXPECT_EQ(titaniumstub::lastCanvas, &canvas);
    // No procedural element, focus ring, overlay or hint line follows.
    EXPECT_EQ(canvas.calls, (Calls{"begin 1200 700 1600 800", "image 0 {0,0,1600,800} true"}));
}

TEST(ProceduralFrame, WithoutArtworkThePanelIsDrawnProcedurally) {
    titaniumstub::calls = 0;
    RecordingCanvas canvas;
    Surface().draw(canvas, 1000, 300);
    EXPECT_EQ(titaniumstub::calls, 0);
    ASSERT_GE(canvas.calls.size(), 3u);
    EXPECT_EQ(canvas.calls[0], "begin 1000 300 1600 800");
    EXPECT_EQ(canvas.calls[1], "image 0 {0,0,1600,800} false");
    EXPECT_EQ(canvas.calls[2], "box {4,4,1592,792} 27 0xFF514D40 0xFF090A09 0xFFB5AD93");
    // Every frame overdraws the whole panel: no scene, layer or image beyond the query.
    EXPECT_TRUE(canvas.matching("scene").empty());
    EXPECT_TRUE(canvas.matching("layer").empty());
    EXPECT_TRUE(canvas.matching("endLayer").empty());
    EXPECT_EQ(canvas.matching("image").size(), 1u);
}

TEST(ProceduralFrame, SectionsFollowTheirDrawingOrder) {
    Surface s;
    const Calls frame = frameOf(s);
    const double threshold = s.legacyValues[0];
    const Calls landmarks[] = {
        {"begin 1600 800 1600 800"},
        {"box {4,4,1592,792} 27 0xFF514D40 0xFF090A09 0xFFB5AD93"},   // chassis
        {"box {12,58,38,614} 18 0xFF050605 0xFF020303 0xFF534F40"},   // left rail
        {"box {1550,58,38,614} 18 0xFF050605 0xFF020303 0xFF534F40"},  // right rail
        {"box {63,24,1474,106} 7 0xFF070C0F 0xFF05090A 0xFFD0D2C4"},   // header plate
        {"box {78,41,145,65} 2 0xFF10130F 0xFF030504 0xFF5D5B4D"},     // header displays
        {"line 617 69 617 75 0x22FFC14E 5"},                           // logo
        {text("N O R V I K   Q U E N M A R", "{700,29,590,46}", "32", "0xFFE8E7DE", 1)},
        recorded([](Canvas& c) { paint::pushButton(c, {1443, 45, 62, 55}, "", false); }),  // settings button
        recorded([](Canvas& c) { paint::panel(c, {64, 145, 185, 506}, "INPUT"); }),
        recorded([](Canvas& c) { paint::panel(c, {256, 145, 235, 506}, "EQ"); }),
        recorded([](Canvas& c) { paint::panel(c, {498, 145, 170, 506}, "THRESHOLD"); }),
        recorded([](Canvas& c) { paint::panel(c, {675, 145, 270, 506}, "ATTENUATION"); }),
        recorded([](Canvas& c) { paint::panel(c, {952, 145, 150, 506}, "DITHER"); }),
        recorded([](Canvas& c) { paint::panel(c, {1109, 145, 206, 506}, "SETTINGS"); }),
        recorded([](Canvas& c) { paint::panel(c, {1322, 145, 214, 506}, "OUTPUT"); }),
        {text("P -96.0", "{86,211,69,18}", "11", "0xFF100F0C", 1)},  // INPUT
        recorded([](Canvas& c) { paint::pushButton(c, {445, 160, 32, 32}, "", true); }),  // EQ power
        recorded([&](Canvas& c) { paint::fader(c, 559, 235, 565, threshold, accent); }),  // THRESHOLD
        recorded([](Canvas& c) { paint::meter(c, 706, 324, 0, 0, true); }),              // ATTENUATION
        {text("RELEASE", "{842,225,96,30}", "18", "0xFF100F0C", 1)},
        recorded([](Canvas& c) { paint::pushButton(c, {977, 224, 101, 34}, "OFF", false); }),  // DITHER
        {text("OVERSAMPLING", "{1124,208,168,22}", "12", "0xFF100F0C", 0)},                   // SETTINGS
        recorded([](Canvas& c) { paint::meter(c, 1361, 301, 0, 0, false); }),                 // OUTPUT
        {"box {64,671,1472,99} 8 0xFF02090C 0xFF111B1E 0xFF78887C"},                          // bottom strip
        {text("Brasquel", "{1242,688,273,43}", "34", "0xFFE8E7DE", 1)},
    };
    std::size_t previous = 0;
    for (std::size_t k = 0; k < std::size(landmarks); ++k) {
        SCOPED_TRACE(k);
        const std::size_t at = findRun(frame, landmarks[k], previous);
        ASSERT_NE(at, notFound) << landmarks[k].front();
        previous = at + landmarks[k].size();
    }
    // Without focus, hover or overlay the maker's credit closes the frame.
    EXPECT_EQ(frame.back(), text("DEVELOPED BY BRASQUEL", "{1255,730,247,20}", "11", "0xFFE8E7DE", 1));
}

TEST(ProceduralFrame, HeaderIsDrawnCompletelyInItsOrder) {
    Surface s;
    const Calls frame = frameOf(s);
    Calls expected = {
        "box {63,24,1474,106} 7 0xFF070C0F 0xFF05090A 0xFFD0D2C4",
        "line 70 28 1530 28 0x6BFFFFFF 1",
        "box {78,41,145,65} 2 0xFF10130F 0xFF030504 0xFF5D5B4D",
        "box {235,41,186,65} 2 0xFF10130F 0xFF030504 0xFF5D5B4D",
        text("Stereo / Mono", "{87,44,128,25}", "15", "0xFFB5E4ED", 0),
        text("STEREO", "{87,78,128,25}", "17", "0xFFD4EFFF", 0),
        text("Sample Rate", "{244,44,166,25}", "15", "0xFFB5E4ED", 0),
        text("48000 Hz", "{244,78,166,25}", "17", "0xFFD4EFFF", 0),
    };
    // Logo: fifteen bars, tallest in the middle, each a glow and a core.
    for (int i = -7; i <= 7; ++i) {
        const int x = 617 + 5 * (i + 7);
        const int half = 31 - 4 * std::abs(i);
        const std::string ends = std::to_string(x) + ' ' + std::to_string(72 - half) + ' ' + std::to_string(x) +
                                 ' ' + std::to_string(72 + half);
        expected.push_back("line " + ends + " 0x22FFC14E 5");
        expected.push_back("line " + ends + " 0xFFD4EFFF 2");
    }
    expected.push_back(text("N O R V I K   Q U E N M A R", "{700,29,590,46}", "32", "0xFFE8E7DE", 1));
    expected.push_back(text("M A S T E R I N G   L I M I T E R", "{700,78,590,24}", "17", "0xFFD4EFFF", 1));
    expected.push_back("line 704 105 790 105 0xFFD4EFFF 1");
    expected.push_back("line 1200 105 1286 105 0xFFD4EFFF 1");
    for (const auto& call : recorded([](Canvas& c) { paint::pushButton(c, {1443, 45, 62, 55}, "", false); })) {
        expected.push_back(call);
    }
    // The gear: eight spokes every 45 degrees from 0, then its hub and hole.
    for (int k = 0; k < 8; ++k) {
        for (const auto& call : recorded([&](Canvas& c) { paint::spoke(c, 1474, 72, 45.0 * k, 9, 15, 0xffe8e7deu, 5); })) {
            expected.push_back(call);
        }
    }
    expected.push_back("ellipse {1463,61,22,22} 0xFFE8E7DE 0xFFA6BAB7 0xFFAFC0B8");
    expected.push_back("ellipse {1470,68,8,8} 0xFF142025 0xFF142025 0xFF142025");
    EXPECT_NE(findRun(frame, expected), notFound);

    Surface mono;
    mono.hostStereo = false;
    mono.hostSampleRate = 44100.4;
    const Calls monoFrame = frameOf(mono);
    EXPECT_NE(findRun(monoFrame, {text("MONO", "{87,78,128,25}", "17", "0xFFD4EFFF", 0),
                                  text("Sample Rate", "{244,44,166,25}", "15", "0xFFB5E4ED", 0),
                                  text("44100 Hz", "{244,78,166,25}", "17", "0xFFD4EFFF", 0)}),
              notFound);
}

TEST(ProceduralFrame, SideRailsCarryAccentsAndScrews) {
    const Calls frame = frameOf(Surface());
    for (const int c : {31, 1569}) {
        SCOPED_TRACE(c);
        const std::string x = std::to_string(c + 5);
        Calls expected = {
            "box {" + std::to_string(c - 19) + ",58,38,614} 18 0xFF050605 0xFF020303 0xFF534F40",
            "box {" + std::to_string(c - 14) + ",65,28,594} 14 0xFFA8A797 0xFF171A16 0xFF050605",
            "box {" + std::to_string(c - 7) + ",80,14,564} 7 0xFFE2DFCB 0xFF55564C 0xFF6E7065",
            "box {" + std::to_string(c - 3) + ",94,9,536} 4 0xFF24251E 0xFF090C0A 0xFF060805",
        };
        for (const auto& [top, bottom] : {std::pair{120, 195}, std::pair{320, 395}, std::pair{560, 635}}) {
            const std::string ends = x + ' ' + std::to_string(top) + ' ' + x + ' ' + std::to_string(bottom);
            expected.push_back("line " + ends + " 0x33FFAD32 9");
            expected.push_back("line " + ends + " 0xFFD4EFFF 2");
        }
        for (const float y : {31.0f, 755.0f}) {
            for (const auto& call : recorded([&](Canvas& cv) { paint::screw(cv, static_cast<float>(c), y); })) {
                expected.push_back(call);
            }
        }
        EXPECT_NE(findRun(frame, expected), notFound);
    }
}

// Everything draw may read, as one comparable value.
auto observable(const Surface& s) {
    return std::tie(s.legacyValues, s.extraValues, s.inputLevel, s.attenuationDb, s.outputLevel, s.hostSampleRate,
                    s.hostStereo, s.telemetryFresh, s.snapshotSlot, s.meterLevel, s.meterPeak, s.meterHold,
                    s.meterMode, s.traceLeft, s.traceRight, s.barLevels, s.focus, s.hover, s.dragIndex, s.page,
                    s.dragStartY, s.dragStartValue, s.activeIds, s.activeCount);
}

TEST(ProceduralFrame, DrawingChangesNothingInTheModel) {
    for (const int page : {0, 1, 2}) {
        SCOPED_TRACE(page);
        Surface s;
        norvik::testing::EditRecorder recorder;
        recorder.attach(s);
        s.page = page;
        s.focus = 31;
        s.hover = 13;
        s.meterLevel = {0.5, 0.25, 6.0, 0.7, 0.1};
        s.meterPeak = {0.9, 0.3, 0.0, 0.8, 0.2};
        s.barLevels[3] = 0.5;
        s.traceLeft[10] = 0.2;
        s.extraValues[norvik::extra::eqChannel] = 0.5;
        const auto controls = s.controls;
        const auto before = observable(s);
        const auto copy = std::apply([](const auto&... field) { return std::tuple{field...}; }, before);

        frameOf(s);

        EXPECT_TRUE(observable(s) == copy);
        EXPECT_TRUE(recorder.edits.empty());
        ASSERT_EQ(s.controls.size(), controls.size());
        for (std::size_t i = 0; i < controls.size(); ++i) {
            EXPECT_EQ(s.controls[i].rect.x, controls[i].rect.x);
            EXPECT_EQ(s.controls[i].page, controls[i].page);
        }
    }
}

} // namespace
