// The parameter list the host sees after initialize.
#include "controller_fixture.h"

#include "ambrel/parameters.h"
#include "norvik/dsp/extras.h"

#include <set>
#include <string>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using ambvst::testing::ControllerTest;

std::string ascii(const TChar* text) {
    std::string s;
    for (; *text != 0; ++text) s.push_back(static_cast<char>(*text));
    return s;
}

struct Expected {
    ParamID id;
    std::string title;
    int32 stepCount;
    int32 flags;
    double defaultValue;
};

constexpr int32 automate = ParameterInfo::kCanAutomate;  // 1
constexpr int32 listed = automate | ParameterInfo::kIsList;  // 9: hosts show the words
constexpr int32 stored = 0;                                   // kept in the state, never automated
constexpr int32 bypass = 65537;                               // automatable bypass
constexpr int32 readOnly = 2;

// The list in registration order, written out independently of the controller's tables.
// Each legacy default is a value the processor reads as the default raw step (the release's
// legacy value, 0.09954637289047241, reads as 99).
std::vector<Expected> expectedList() {
    std::vector<Expected> list = {
        {0, "Threshold", 0, automate, 0.9333333373069763},
        {1, "Second threshold", 0, stored, 0.9333333373069763},
        {2, "Release (raw)", 0, automate, 0.09954638034105301},
        {3, "Input Left", 0, automate, 1.0},
        {4, "Input Right", 0, automate, 1.0},
        {5, "Input Gang", 1, automate, 1.0},
        {6, "Output Ceiling", 0, automate, 1.0},
        {7, "HARD / SOFT", 1, listed, 0.0},
        {8, "Dither YES / NO", 1, listed, 1.0},
        {9, "Legacy selector", 11, stored, 0.0},
        {100, "Bypass", 1, bypass, 0.0},
        {200, "Input L meter", 0, readOnly, 0.0},
        {201, "Input R meter", 0, readOnly, 0.0},
        {202, "Attenuation meter", 0, readOnly, 0.0},
        {203, "Output L meter", 0, readOnly, 0.0},
        {204, "Output R meter", 0, readOnly, 0.0},
        {210, "Host sample rate", 0, readOnly, 0.11484375},
        {211, "Host stereo format", 1, readOnly, 1.0},
    };
    for (int i = 0; i < norvik::extraCount; ++i) {
        const auto& spec = norvik::specs()[static_cast<std::size_t>(i)];
        list.push_back({norvik::extraIds[static_cast<std::size_t>(i)], spec.name, spec.steps,
                        i == norvik::extra::uiScale ? stored : automate,
                        norvik::defaultExtras()[static_cast<std::size_t>(i)]});
    }
    return list;
}

using ControllerParameters = ControllerTest;

TEST_F(ControllerParameters, RegistersTheWholeListInOrder) {
    const std::vector<Expected> expected = expectedList();
    ASSERT_EQ(controller->getParameterCount(), 73);
    ASSERT_EQ(expected.size(), 73u);
    for (int32 i = 0; i < 73; ++i) {
        const Expected& e = expected[static_cast<std::size_t>(i)];
        ParameterInfo info{};
        ASSERT_EQ(controller->getParameterInfo(i, info), kResultOk);
        SCOPED_TRACE(e.title);
        EXPECT_EQ(info.id, e.id);
        EXPECT_EQ(ascii(info.title), e.title);
        EXPECT_EQ(ascii(info.shortTitle), "");
        EXPECT_EQ(ascii(info.units), "");
        EXPECT_EQ(info.stepCount, e.stepCount);
        EXPECT_EQ(info.flags, e.flags);
        EXPECT_EQ(info.unitId, kRootUnitId);
        EXPECT_EQ(info.defaultNormalizedValue, e.defaultValue);
        EXPECT_EQ(value(e.id), e.defaultValue) << "live value starts at the default";
    }
}

TEST_F(ControllerParameters, ExtraTitlesReadAsListed) {
    // Spot checks of titles from each bank, against the text users see.
    const std::pair<ParamID, const char*> titles[] = {
        {300, "LOW Frequency"}, {316, "EQ Enable"}, {320, "Dither Algorithm"}, {331, "UI Scale"},
        {332, "Dynamics oversampling"}, {340, "MID LOW Frequency"}, {371, "SIDE HIGH Enable"}, {372, "EQ channel"},
    };
    for (const auto& [id, title] : titles) {
        ParameterInfo info{};
        ASSERT_EQ(controller->getParameterInfoByTag(id, info), kResultTrue);
        EXPECT_EQ(ascii(info.title), title);
    }
}

// Every parameter that changes the sound is automatable; the editor's scale and the two
// legacy values that no block of the signal chain reads are not, nor are the outputs.
TEST_F(ControllerParameters, OnlyBypassIsTheBypassAndEverySoundParameterIsAutomatable) {
    const std::set<ParamID> notAutomated = {1, 9, 331};
    int bypassCount = 0;
    for (int32 i = 0; i < controller->getParameterCount(); ++i) {
        ParameterInfo info{};
        ASSERT_EQ(controller->getParameterInfo(i, info), kResultOk);
        const bool output = info.id >= 200 && info.id <= 211;
        if (info.flags & ParameterInfo::kIsBypass) {
            ++bypassCount;
            EXPECT_EQ(info.id, 100u);
        }
        EXPECT_EQ((info.flags & ParameterInfo::kIsReadOnly) != 0, output) << info.id;
        EXPECT_EQ((info.flags & ParameterInfo::kCanAutomate) != 0, !output && notAutomated.count(info.id) == 0)
            << info.id;
    }
    EXPECT_EQ(bypassCount, 1);
}

TEST_F(ControllerParameters, BothSnapshotsStartAtTheDefaults) {
    const ambvst::Snapshot defaults = controller->currentSnapshot();
    EXPECT_EQ(defaults[0], ambrel::toNormalized(ambrel::Parameter::threshold, -200));
    EXPECT_EQ(defaults[10], 0.0);
    EXPECT_EQ(defaults[11 + 20], 0.25) << "UI Scale at 100%";
    EXPECT_EQ(controller->snapshot(0), defaults);
    EXPECT_EQ(controller->snapshot(1), defaults);
    EXPECT_EQ(controller->snapshotSlot(), 0);
}

TEST_F(ControllerParameters, InitializingTwiceRegistersNothingMore) {
    EXPECT_NE(controller->initialize(nullptr), kResultOk);
    EXPECT_EQ(controller->getParameterCount(), 73);
}

TEST(ControllerWithoutHostContext, InitializingTwiceRegistersNothingMore) {
    auto controller = owned(new ambvst::Controller);
    ASSERT_EQ(controller->initialize(nullptr), kResultOk);
    EXPECT_EQ(controller->initialize(nullptr), kResultFalse);
    EXPECT_EQ(controller->getParameterCount(), 73);
    controller->terminate();
}

TEST(ControllerCreation, CreateGivesAnEditControllerWithOneReference) {
    FUnknown* created = ambvst::Controller::create(nullptr);
    ASSERT_NE(created, nullptr);
    {
        FUnknownPtr<IEditController> asController(created);
        EXPECT_TRUE(asController);
        EXPECT_EQ(static_cast<FUnknown*>(static_cast<IEditController*>(asController.get())), created);
        FUnknownPtr<IDataExchangeReceiver> asReceiver(created);
        EXPECT_TRUE(asReceiver);
    }
    EXPECT_EQ(created->release(), 0u);
}

TEST_F(ControllerParameters, OnlyTheEditorNameAsksForAView) {
    EXPECT_EQ(controller->createView(nullptr), nullptr);
    EXPECT_EQ(controller->createView("settings"), nullptr);
    EXPECT_EQ(controller->createView("editorx"), nullptr);
}

} // namespace
