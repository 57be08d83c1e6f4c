#include "norvik/dsp/extras.h"
#include "norvik/editor/surface.h"
#include "support/recording_canvas.h"
#include "titanium_canvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using norvik::Surface;
using titaniumtest::keyOf;
using titaniumtest::PanelCanvas;
using Param = ambrel::Parameter;

double& extra(Surface& s, int index) { return s.extraValues[static_cast<std::size_t>(index)]; }
double extra(const Surface& s, int index) { return s.extraValues[static_cast<std::size_t>(index)]; }

// A panel with every layer showing something other than its default.
Surface busyPanel() {
    Surface s;
    s.meterLevel = {0.5, 0.25, 7.3, 0.9, 1e-6};
    s.meterPeak = {0.7, 1.0, 0.0, 0.95, 0.001};
    s.hostSampleRate = 96000.0;
    titaniumtest::setRaw(s, Param::threshold, -1234);
    titaniumtest::setRaw(s, Param::release, 2500);
    titaniumtest::setRaw(s, Param::inputLeft, -600);
    titaniumtest::setRaw(s, Param::inputRight, -300);
    titaniumtest::setRaw(s, Param::inputGang, 0);
    titaniumtest::setRaw(s, Param::hardSoft, 1);
    titaniumtest::setRaw(s, Param::dither, 0);
    titaniumtest::setRaw(s, Param::outputCeiling, -150);
    extra(s, norvik::extra::eqEnable) = 1.0;
    extra(s, norvik::extra::ditherAlgorithm) = 1.0;
    extra(s, norvik::extra::tpdfTargetBits) = 0.5;
    extra(s, norvik::extra::meteringMode) = 1.0;
    extra(s, norvik::extra::uiScale) = 0.75;
    extra(s, norvik::extra::dynamicsOversampling) = 1.0;
    extra(s, norvik::extra::eqChannel) = 0.5;  // Mid bank
    titaniumtest::setPlainExtra(s, 353, 4.5);  // Mid HIGH gain
    titaniumtest::setPlainExtra(s, 341, -7.0); // Mid LOW gain
    s.snapshotSlot = 1;
    s.focus = 13;
    s.hover = 3;
    return s;
}

// ---- layer ids, rectangles and order --------------------------------------------------

TEST(TitaniumFrame, FirstFrameOpensEveryMainLayerInOrderOverItsRectangle) {
    Surface surface;
    PanelCanvas canvas;
    canvas.frame(surface);

    ASSERT_FALSE(canvas.calls.empty());
    EXPECT_EQ(canvas.calls.front(), "scene 0 true");
    const auto& expected = titaniumtest::mainLayers();
    ASSERT_EQ(canvas.opened.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].id);
        const auto& o = canvas.opened[i];
        EXPECT_EQ(o.id, expected[i].id);
        EXPECT_TRUE(o.redraw);
        EXPECT_FLOAT_EQ(o.rect.x, expected[i].rect.x * titaniumtest::s);
        EXPECT_FLOAT_EQ(o.rect.y, expected[i].rect.y * titaniumtest::s);
        EXPECT_FLOAT_EQ(o.rect.w, expected[i].rect.w * titaniumtest::s);
        EXPECT_FLOAT_EQ(o.rect.h, expected[i].rect.h * titaniumtest::s);
    }
    EXPECT_EQ(canvas.matching("endLayer").size(), expected.size());
    EXPECT_EQ(canvas.calls.back(), "endLayer");
    EXPECT_EQ(canvas.find(100), nullptr) << "no overlay on the main panel";
}

TEST(TitaniumFrame, APanelAtRestRepaintsNothing) {
    Surface surface = busyPanel();
    PanelCanvas canvas;
    canvas.frame(surface);
    canvas.frame(surface);

    EXPECT_EQ(canvas.calls.front(), "scene 0 false");
    EXPECT_EQ(canvas.opened.size(), titaniumtest::mainLayers().size());
    EXPECT_TRUE(canvas.repainted().empty());
    // Only the scene and the layer queries: no primitive, not even a ring.
    EXPECT_EQ(canvas.calls.size(), 1 + titaniumtest::mainLayers().size());
}

TEST(TitaniumFrame, ASceneChangeRepaintsEveryLayerOnce) {
    Surface surface = busyPanel();
    PanelCanvas canvas;
    canvas.frame(surface);
    canvas.scene(7);  // some other painter showed another scene in between
    canvas.frame(surface);
    EXPECT_EQ(canvas.calls.front(), "scene 0 true");
    EXPECT_EQ(canvas.repainted(), titaniumtest::allMainLayerIds());
}

// ---- the key of every layer -------------------------------------------------------------

struct KeyCase {
    std::uint32_t id;
    std::function<std::vector<double>(const Surface&)> inputs;  // after focus and hover
};

std::vector<KeyCase> keyCases() {
    using titaniumtest::lit;
    using titaniumtest::row;
    using titaniumtest::levelDb;
    const auto lv = [](const Surface& s, int i) { return s.legacyValues[static_cast<std::size_t>(i)]; };
    const auto bank = [](const Surface& s) {
        return std::round(norvik::plain(norvik::extra::eqChannel, extra(s, norvik::extra::eqChannel)));
    };
    const auto gainId = [bank](const Surface& s, int k) -> std::uint32_t {
        const int b = static_cast<int>(bank(s));
        if (b == 1) return norvik::extraIds[static_cast<std::size_t>(35 - 4 * k)];
        if (b == 2) return norvik::extraIds[static_cast<std::size_t>(51 - 4 * k)];
        return static_cast<std::uint32_t>(313 - 4 * k);
    };
    const auto band = [gainId](int k) {
        return [gainId, k](const Surface& s) {
            const std::uint32_t id = gainId(s, k);
            return std::vector<double>{s.extraValues[static_cast<std::size_t>(norvik::extraIndex(id))],
                                       static_cast<double>(id)};
        };
    };
    const auto choice = [](const Surface& s) {
        const double limit = s.hostSampleRate <= 96000.0 ? 2.0 : (s.hostSampleRate <= 192000.0 ? 1.0 : 0.0);
        const double requested =
            std::trunc(norvik::plain(norvik::extra::dynamicsOversampling, extra(s, norvik::extra::dynamicsOversampling)));
        return std::min(limit, requested);
    };
    return {
        {1, [](const Surface& s) { return std::vector<double>{s.hostSampleRate, s.hostStereo ? 1.0 : 0.0}; }},
        {2, [](const Surface&) { return std::vector<double>{}; }},
        {3, [](const Surface& s) {
             return std::vector<double>{lit(s.meterLevel[0]), lit(s.meterLevel[1]), row(s.meterPeak[0]),
                                        row(s.meterPeak[1])};
         }},
        {4, [lv](const Surface& s) { return std::vector<double>{lv(s, 3), lv(s, 4)}; }},
        {5, [lv](const Surface& s) { return std::vector<double>{lv(s, 7)}; }},
        {6, [](const Surface& s) { return std::vector<double>{extra(s, 16)}; }},
        {10, band(0)},
        {11, band(1)},
        {12, band(2)},
        {13, band(3)},
        {14, [bank](const Surface& s) {
             return std::vector<double>{extra(s, 16), bank(s), s.hostStereo ? 1.0 : 0.0};
         }},
        {20, [lv](const Surface& s) { return std::vector<double>{lv(s, 0)}; }},
        {21, [lv](const Surface& s) { return std::vector<double>{lv(s, 0)}; }},
        {22, [](const Surface& s) { return std::vector<double>{std::clamp(std::trunc(s.meterLevel[2]), 0.0, 48.0)}; }},
        {23, [](const Surface& s) { return std::vector<double>{std::round(s.meterLevel[2] * 10.0)}; }},
        {24, [lv](const Surface& s) { return std::vector<double>{lv(s, 2)}; }},
        {25, [lv](const Surface& s) { return std::vector<double>{lv(s, 2)}; }},
        {30, [lv](const Surface& s) { return std::vector<double>{lv(s, 8)}; }},
        {31, [lv](const Surface& s) { return std::vector<double>{lv(s, 8), extra(s, 17), extra(s, 18)}; }},
        {32, [](const Surface& s) { return std::vector<double>{extra(s, 17)}; }},
        {40, [choice](const Surface& s) { return std::vector<double>{choice(s)}; }},
        {41, [](const Surface&) { return std::vector<double>{}; }},
        {42, [](const Surface& s) { return std::vector<double>{extra(s, 19)}; }},
        {43, [](const Surface& s) { return std::vector<double>{extra(s, 20)}; }},
        {50, [](const Surface& s) {
             return std::vector<double>{lit(s.meterLevel[3]), lit(s.meterLevel[4]), row(s.meterPeak[3]),
                                        row(s.meterPeak[4])};
         }},
        {51, [](const Surface& s) {
             return std::vector<double>{std::round(levelDb(s.meterLevel[3]) * 10.0),
                                        std::round(levelDb(s.meterLevel[4]) * 10.0)};
         }},
        {52, [lv](const Surface& s) { return std::vector<double>{lv(s, 5), static_cast<double>(s.snapshotSlot)}; }},
        {53, [lv](const Surface& s) { return std::vector<double>{lv(s, 6)}; }},
    };
}

std::uint64_t expectedKey(const Surface& s, const std::vector<double>& inputs) {
    std::uint64_t h = keyOf({s.focus + 2.0, s.hover + 2.0});
    for (const double q : inputs) {
        h ^= static_cast<std::uint64_t>(static_cast<std::int64_t>(std::llround(q * 10000.0)));
        h *= 0x100000001b3ull;
    }
    return h;
}

void expectKeys(const Surface& surface) {
    PanelCanvas canvas;
    canvas.frame(surface);
    const auto cases = keyCases();
    ASSERT_EQ(cases.size(), titaniumtest::mainLayers().size());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const auto* o = canvas.find(c.id);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->key, expectedKey(surface, c.inputs(surface)));
    }
}

TEST(TitaniumKeys, EveryLayerHashesFocusHoverAndItsOwnQuantitiesAtDefaults) { expectKeys(Surface{}); }

TEST(TitaniumKeys, EveryLayerHashesFocusHoverAndItsOwnQuantitiesOnABusyPanel) { expectKeys(busyPanel()); }

TEST(TitaniumKeys, SideBankAndMonoAt192k) {
    Surface s = busyPanel();
    extra(s, norvik::extra::eqChannel) = 1.0;
    s.hostStereo = false;
    s.hostSampleRate = 192000.0;
    s.focus = -1;
    s.hover = -1;
    expectKeys(s);
}

TEST(TitaniumKeys, FullScaleInputHashesAllSegmentsAndTheTopRow) {
    Surface s;
    s.meterLevel[0] = s.meterLevel[1] = 1.0;
    s.meterPeak[0] = s.meterPeak[1] = 1.0;
    PanelCanvas canvas;
    canvas.frame(s);
    EXPECT_EQ(canvas.find(3)->key, keyOf({1, 1, 48, 48, 445, 445}));

    s.meterPeak[0] = 0.001;  // below -48 dBFS: no hold line
    canvas.frame(s);
    EXPECT_EQ(canvas.find(3)->key, keyOf({1, 1, 48, 48, -1, 445}));
}

// ---- what one change repaints -------------------------------------------------------------

struct ChangeCase {
    const char* name;
    std::function<void(Surface&)> change;
    std::vector<std::uint32_t> repainted;
};

class TitaniumRepaint : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(TitaniumRepaint, OnlyTheLayersShowingTheChangedQuantity) {
    Surface surface = busyPanel();
    PanelCanvas canvas;
    canvas.frame(surface);
    GetParam().change(surface);
    canvas.frame(surface);
    EXPECT_EQ(canvas.repainted(), GetParam().repainted);
}

double& lv(Surface& s, Param p) { return s.legacyValues[ambrel::index(p)]; }
double fromDb(double db) { return std::pow(10.0, db / 20.0); }

const std::vector<std::uint32_t> everyLayer = titaniumtest::allMainLayerIds();

INSTANTIATE_TEST_SUITE_P(
    Titanium, TitaniumRepaint,
    ::testing::Values(
        ChangeCase{"threshold", [](Surface& s) { lv(s, Param::threshold) += 0.1; }, {20, 21}},
        ChangeCase{"release", [](Surface& s) { lv(s, Param::release) += 0.1; }, {24, 25}},
        ChangeCase{"inputRightTrim", [](Surface& s) { lv(s, Param::inputRight) += 0.1; }, {4}},
        ChangeCase{"gang", [](Surface& s) { lv(s, Param::inputGang) = 1.0; }, {52}},
        ChangeCase{"hardSoft", [](Surface& s) { lv(s, Param::hardSoft) = 0.0; }, {5}},
        ChangeCase{"ditherOff", [](Surface& s) { lv(s, Param::dither) = 1.0; }, {30, 31}},
        ChangeCase{"outputCeiling", [](Surface& s) { lv(s, Param::outputCeiling) = 0.3; }, {53}},
        ChangeCase{"eqEnable", [](Surface& s) { extra(s, norvik::extra::eqEnable) = 0.0; }, {6, 14}},
        ChangeCase{"ditherAlgorithm", [](Surface& s) { extra(s, norvik::extra::ditherAlgorithm) = 0.0; }, {31, 32}},
        ChangeCase{"tpdfBits", [](Surface& s) { extra(s, norvik::extra::tpdfTargetBits) = 1.0; }, {31}},
        ChangeCase{"metering", [](Surface& s) { extra(s, norvik::extra::meteringMode) = 0.0; }, {42}},
        ChangeCase{"uiScale", [](Surface& s) { extra(s, norvik::extra::uiScale) = 1.0; }, {43}},
        ChangeCase{"oversampling", [](Surface& s) { extra(s, norvik::extra::dynamicsOversampling) = 0.5; }, {40}},
        ChangeCase{"rateLimitsTheFactor", [](Surface& s) { s.hostSampleRate = 192000.0; }, {1, 40}},
        ChangeCase{"rateWithinTheSameLimit", [](Surface& s) { s.hostSampleRate = 88200.0; }, {1}},
        ChangeCase{"mono", [](Surface& s) { s.hostStereo = false; }, {1, 14}},
        ChangeCase{"eqChannel", [](Surface& s) { extra(s, norvik::extra::eqChannel) = 1.0; }, {10, 11, 12, 13, 14}},
        ChangeCase{"shownBankGain", [](Surface& s) { titaniumtest::setPlainExtra(s, 341, 2.0); }, {13}},
        ChangeCase{"hiddenBankGain", [](Surface& s) { titaniumtest::setPlainExtra(s, 313, 9.0); }, {}},
        ChangeCase{"eqFrequencyIsNotShown", [](Surface& s) { titaniumtest::setPlainExtra(s, 352, 5000.0); }, {}},
        ChangeCase{"snapshotSlot", [](Surface& s) { s.snapshotSlot = 0; }, {52}},
        ChangeCase{"inputLevelBySegments", [](Surface& s) { s.meterLevel[0] = fromDb(-2.0); }, {3}},
        ChangeCase{"inputLevelWithinASegment", [](Surface& s) { s.meterLevel[0] = fromDb(-6.5); }, {}},
        ChangeCase{"inputHoldRow", [](Surface& s) { s.meterPeak[0] = 0.72; }, {3}},
        ChangeCase{"inputHoldBelowScale", [](Surface& s) { s.meterPeak[1] = 0.002; }, {3}},
        ChangeCase{"reductionWithinATenth", [](Surface& s) { s.meterLevel[2] = 7.32; }, {}},
        ChangeCase{"reductionByATenth", [](Surface& s) { s.meterLevel[2] = 7.4; }, {23}},
        ChangeCase{"reductionBySegments", [](Surface& s) { s.meterLevel[2] = 8.3; }, {22, 23}},
        ChangeCase{"outputLevel", [](Surface& s) { s.meterLevel[3] = 0.5; }, {50, 51}},
        ChangeCase{"outputReadoutOnly", [](Surface& s) { s.meterLevel[3] = 0.91; }, {51}},
        ChangeCase{"outputHold", [](Surface& s) { s.meterPeak[3] = 0.5; }, {50}},
        ChangeCase{"silentOutputStaysAtTheFloor", [](Surface& s) { s.meterLevel[4] = 0.0; }, {}},
        ChangeCase{"unshownModelFields",
                   [](Surface& s) {
                       s.inputLevel = {1.0, 1.0};
                       s.attenuationDb = 12.0;
                       s.meterHold = {1, 1, 1, 1, 1};
                       s.dragIndex = 13;
                       s.telemetryFresh = true;
                   },
                   {}},
        ChangeCase{"focusMoves", [](Surface& s) { s.focus = 14; }, everyLayer},
        ChangeCase{"hoverMoves", [](Surface& s) { s.hover = 4; }, everyLayer},
        ChangeCase{"hoverLeaves", [](Surface& s) { s.hover = -1; }, everyLayer}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the overlay layer ------------------------------------------------------------------------

std::uint64_t overlayKey(const Surface& s) {
    std::uint64_t h = keyOf({});
    std::vector<double> q(s.legacyValues.begin(), s.legacyValues.end());
    q.insert(q.end(), s.extraValues.begin(), s.extraValues.end());
    q.push_back(s.page);
    q.push_back(s.focus + 2.0);
    q.push_back(s.hover + 2.0);
    q.push_back(s.hostSampleRate);
    for (const double v : q) {
        h ^= static_cast<std::uint64_t>(static_cast<std::int64_t>(std::llround(v * 10000.0)));
        h *= 0x100000001b3ull;
    }
    return h;
}

TEST(TitaniumOverlay, OpeningAPageRepaintsThePanelOnceThenTheOverlayInLogicalUnits) {
    Surface surface = busyPanel();
    PanelCanvas canvas;
    canvas.frame(surface);
    surface.page = 2;
    surface.focus = surface.hover = -1;
    canvas.frame(surface);

    EXPECT_EQ(canvas.calls.front(), "scene 2 true");
    auto ids = canvas.repainted();
    ASSERT_EQ(ids.size(), titaniumtest::mainLayers().size() + 1);
    EXPECT_EQ(ids.back(), 100u);
    ids.pop_back();
    EXPECT_EQ(ids, titaniumtest::allMainLayerIds());

    const auto* overlay = canvas.find(100);
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(canvas.calls[overlay->call],
              "layer 100 {350,173,865,490} " + std::to_string(overlayKey(surface)) + " true");

    norvik::testing::RecordingCanvas expected;
    surface.drawOverlay(expected);
    std::vector<std::string> tail(canvas.calls.begin() + static_cast<std::ptrdiff_t>(overlay->call) + 1,
                                  canvas.calls.end());
    expected.calls.push_back("endLayer");
    EXPECT_EQ(tail, expected.calls);
}

TEST(TitaniumOverlay, WhileOpenAndUnchangedNothingIsDrawnAndTheMetersBehindStayFrozen) {
    Surface surface = busyPanel();
    surface.page = 1;
    PanelCanvas canvas;
    canvas.frame(surface);
    surface.meterLevel = {1.0, 1.0, 20.0, 1.0, 1.0};
    surface.meterPeak = {1.0, 1.0, 0.0, 1.0, 1.0};
    canvas.frame(surface);

    const std::vector<std::string> expected = {
        "scene 1 false", "layer 100 {350,173,865,490} " + std::to_string(overlayKey(surface)) + " false"};
    EXPECT_EQ(canvas.calls, expected);
}

struct OverlayChange {
    const char* name;
    std::function<void(Surface&)> change;
    bool repaints;
};

class TitaniumOverlayRepaint : public ::testing::TestWithParam<OverlayChange> {};

TEST_P(TitaniumOverlayRepaint, OnlyWhenSomethingItShowsChanges) {
    Surface surface = busyPanel();
    surface.page = 2;
    PanelCanvas canvas;
    canvas.frame(surface);
    GetParam().change(surface);
    canvas.frame(surface);
    EXPECT_EQ(canvas.repainted(), GetParam().repaints ? std::vector<std::uint32_t>{100} : std::vector<std::uint32_t>{});
}

INSTANTIATE_TEST_SUITE_P(
    Titanium, TitaniumOverlayRepaint,
    ::testing::Values(OverlayChange{"legacyValue", [](Surface& s) { lv(s, Param::threshold) = 0.2; }, true},
                      OverlayChange{"extraValue", [](Surface& s) { extra(s, norvik::extra::uiScale) = 0.0; }, true},
                      OverlayChange{"focus", [](Surface& s) { s.focus = 24; }, true},
                      OverlayChange{"hover", [](Surface& s) { s.hover = 25; }, true},
                      // The settings page shows the factor the rate allows, and the EQ
                      // page's curve depends on the rate.
                      OverlayChange{"sampleRate", [](Surface& s) { s.hostSampleRate = 192000.0; }, true},
                      OverlayChange{"meters", [](Surface& s) { s.meterLevel[3] = 1.0; }, false},
                      OverlayChange{"snapshotSlot", [](Surface& s) { s.snapshotSlot = 0; }, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TitaniumOverlay, ClosingThePageRepaintsThePanelWithoutTheOverlay) {
    Surface surface = busyPanel();
    surface.page = 1;
    PanelCanvas canvas;
    canvas.frame(surface);
    surface.page = 0;
    canvas.frame(surface);
    EXPECT_EQ(canvas.calls.front(), "scene 0 true");
    EXPECT_EQ(canvas.repainted(), titaniumtest::allMainLayerIds());
}

TEST(TitaniumOverlay, SwitchingBetweenPagesIsASceneChange) {
    Surface surface = busyPanel();
    surface.page = 1;
    PanelCanvas canvas;
    canvas.frame(surface);
    surface.page = 2;
    canvas.frame(surface);
    EXPECT_EQ(canvas.calls.front(), "scene 2 true");
    EXPECT_EQ(canvas.repainted().size(), titaniumtest::mainLayers().size() + 1);
}

} // namespace
