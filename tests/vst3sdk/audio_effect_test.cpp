#include "public.sdk/source/vst/vstaudioeffect.h"

#include "pluginterfaces/base/ustring.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

class TestEffect : public AudioEffect {
public:
    explicit TestEffect(bool* destroyed = nullptr) : destroyed(destroyed) {}
    ~TestEffect() override {
        if (destroyed)
            *destroyed = true;
    }
    using AudioEffect::processContextRequirements;
    using AudioEffect::processSetup;

private:
    bool* destroyed;
};

std::u16string busName(IComponent& component, BusDirection direction, int32 index) {
    BusInfo info{};
    if (component.getBusInfo(kAudio, direction, index, info) != kResultTrue)
        return u"<none>";
    return std::u16string(reinterpret_cast<const char16_t*>(info.name));
}

TEST(AudioEffect, DefaultsOfAFreshEffect) {
    IPtr<TestEffect> effect = owned(new TestEffect);
    EXPECT_EQ(effect->processSetup.sampleRate, 44100.0);
    EXPECT_EQ(effect->processSetup.maxSamplesPerBlock, 1024);
    EXPECT_EQ(effect->processSetup.symbolicSampleSize, kSample32);
    EXPECT_EQ(effect->processSetup.processMode, kRealtime);
    EXPECT_EQ(effect->canProcessSampleSize(kSample32), kResultTrue);
    EXPECT_EQ(effect->canProcessSampleSize(kSample64), kResultFalse);
    EXPECT_EQ(effect->canProcessSampleSize(7), kResultFalse);
    EXPECT_EQ(effect->getLatencySamples(), 0u);
    EXPECT_EQ(effect->getTailSamples(), static_cast<uint32>(kNoTail));
    EXPECT_EQ(effect->setProcessing(true), kNotImplemented);
    ProcessData data{};
    EXPECT_EQ(effect->process(data), kNotImplemented);
    EXPECT_EQ(effect->getProcessContextRequirements(), 0u);
    effect->processContextRequirements.needTempo();
    EXPECT_EQ(effect->getProcessContextRequirements(),
              static_cast<uint32>(IProcessContextRequirements::kNeedTempo));
}

TEST(AudioEffect, BusHelpersAddAndFindBuses) {
    IPtr<TestEffect> effect = owned(new TestEffect);
    AudioBus* input = effect->addAudioInput(STR16("In"), SpeakerArr::kStereo);
    AudioBus* output = effect->addAudioOutput(STR16("Out"), SpeakerArr::kMono, kAux, 0);
    EventBus* events = effect->addEventInput(STR16("Notes"), 4);

    EXPECT_EQ(effect->getAudioInput(0), input);
    EXPECT_EQ(effect->getAudioOutput(0), output);
    EXPECT_EQ(effect->getEventInput(0), events);
    EXPECT_EQ(effect->getAudioInput(1), nullptr);
    EXPECT_EQ(effect->getAudioInput(-1), nullptr);
    EXPECT_EQ(effect->getEventOutput(0), nullptr);

    EXPECT_EQ(effect->getBusCount(kAudio, kInput), 1);
    EXPECT_EQ(effect->getBusCount(kAudio, kOutput), 1);
    EXPECT_EQ(effect->getBusCount(kEvent, kInput), 1);
    EXPECT_EQ(busName(*effect, kInput, 0), u"In");
    BusInfo info{};
    ASSERT_EQ(effect->getBusInfo(kAudio, kOutput, 0, info), kResultTrue);
    EXPECT_EQ(info.channelCount, 1);
    EXPECT_EQ(info.busType, kAux);
    EXPECT_EQ(info.flags, 0u);
}

TEST(AudioEffect, BusArrangementsApplyOnlyWhenTheyFit) {
    IPtr<TestEffect> effect = owned(new TestEffect);
    effect->addAudioInput(STR16("In"), SpeakerArr::kStereo);
    effect->addAudioOutput(STR16("Out"), SpeakerArr::kStereo);

    SpeakerArrangement mono[] = {SpeakerArr::kMono, SpeakerArr::kMono};
    const struct {
        SpeakerArrangement* inputs;
        int32 numIns;
        SpeakerArrangement* outputs;
        int32 numOuts;
        tresult result;
    } cases[] = {
        {mono, -1, mono, 1, kInvalidArgument}, {mono, 1, mono, -1, kInvalidArgument},
        {nullptr, 1, mono, 1, kInvalidArgument}, {mono, 1, nullptr, 1, kInvalidArgument},
        {mono, 2, mono, 1, kResultFalse},      {mono, 1, mono, 2, kResultFalse},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(effect->setBusArrangements(c.inputs, c.numIns, c.outputs, c.numOuts), c.result) << c.numIns;
        SpeakerArrangement arrangement = 0;
        ASSERT_EQ(effect->getBusArrangement(kInput, 0, arrangement), kResultTrue);
        EXPECT_EQ(arrangement, SpeakerArr::kStereo) << "a refused arrangement changed the bus";
    }

    ASSERT_EQ(effect->setBusArrangements(mono, 1, mono, 1), kResultTrue);
    SpeakerArrangement arrangement = 0;
    ASSERT_EQ(effect->getBusArrangement(kOutput, 0, arrangement), kResultTrue);
    EXPECT_EQ(arrangement, SpeakerArr::kMono);
    EXPECT_EQ(effect->getBusArrangement(kOutput, 1, arrangement), kInvalidArgument);
    EXPECT_EQ(effect->getBusArrangement(kOutput, -1, arrangement), kInvalidArgument);
}

TEST(AudioEffect, RefusedSetupLeavesTheStoredSetupAlone) {
    IPtr<TestEffect> effect = owned(new TestEffect);
    ProcessSetup wide{kOffline, kSample64, 512, 96000.0};
    EXPECT_EQ(effect->setupProcessing(wide), kResultFalse);
    EXPECT_EQ(effect->processSetup.sampleRate, 44100.0);
    EXPECT_EQ(effect->processSetup.maxSamplesPerBlock, 1024);
    EXPECT_EQ(effect->processSetup.processMode, kRealtime);

    ProcessSetup accepted{kOffline, kSample32, 512, 96000.0};
    EXPECT_EQ(effect->setupProcessing(accepted), kResultOk);
    EXPECT_EQ(effect->processSetup.sampleRate, 96000.0);
    EXPECT_EQ(effect->processSetup.maxSamplesPerBlock, 512);
    EXPECT_EQ(effect->processSetup.processMode, kOffline);
}

TEST(AudioEffect, OffersItsInterfacesAndDiesWithItsLastReference) {
    bool destroyed = false;
    auto* effect = new TestEffect(&destroyed);
    const FUID present[] = {IAudioProcessor::iid, IProcessContextRequirements::iid, IComponent::iid,
                            IPluginBase::iid, IConnectionPoint::iid, FUnknown::iid};
    for (const auto& iid : present) {
        void* object = nullptr;
        EXPECT_EQ(effect->queryInterface(iid, &object), kResultOk);
        ASSERT_NE(object, nullptr);
        static_cast<FUnknown*>(object)->release();
    }
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(effect->queryInterface(IEditController::iid, &object), kNoInterface);
    EXPECT_EQ(object, nullptr);

    effect->addRef();
    effect->release();
    EXPECT_FALSE(destroyed);
    effect->release();
    EXPECT_TRUE(destroyed);
}

} // namespace
