// Parameters that hosts do not automate ("Second threshold", "Legacy selector", "UI Scale")
// still persist when a host passes none of their edits on to the processor (some hosts
// leave such parameters out altogether): the controller tells the processor itself.
#include "controller_fixture.h"

#include "ambrel/parameters.h"
#include "ambvst/plugin_ids.h"
#include "ambvst/processor.h"
#include "ambvst/state_stream.h"
#include "norvik/dsp/extras.h"

#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <cmath>
#include <limits>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using ambvst::testing::ControllerTest;
using ambrel::Parameter;

struct StoredState {
    ambrel::RawParameters raw{};
    bool bypass = false;
    norvik::Extras extras{};
};

// The controller and a processor connected to each other directly, with a host that passes
// none of the controller's edits on to the processor.
class StoredSetting : public ControllerTest {
protected:
    StoredSetting() : processor(owned(new ambvst::Processor)) {
        EXPECT_EQ(processor->initialize(&application), kResultOk);
        EXPECT_EQ(controller->connect(processor), kResultOk);
        EXPECT_EQ(processor->connect(controller), kResultOk);
    }
    ~StoredSetting() override {
        controller->disconnect(processor);
        processor->disconnect(controller);
        processor->terminate();
    }

    StoredState stored() {
        auto stream = owned(new MemoryStream);
        EXPECT_EQ(processor->getState(stream), kResultOk);
        stream->seek(0, IBStream::kIBSeekSet, nullptr);
        StoredState state;
        EXPECT_TRUE(ambvst::readFull(stream, state.raw, state.bypass, state.extras));
        return state;
    }

    // A message of the controller's kind, as a host or another peer might deliver it.
    tresult deliver(int64 id, double value) {
        IPtr<IMessage> message = owned(new HostMessage);
        message->setMessageID(ambvst::storedSettingMessage);
        message->getAttributes()->setInt(ambvst::storedSettingIdKey, id);
        message->getAttributes()->setFloat(ambvst::storedSettingValueKey, value);
        return processor->notify(message);
    }

    IPtr<ambvst::Processor> processor;
};

// What the editor does with these parameters (a gesture, the threshold drag that moves the
// second threshold with it) and an A/B recall both reach the state the processor writes.
TEST_F(StoredSetting, EditsOfParametersHostsDoNotAutomateReachTheProcessorState) {
    ASSERT_EQ(controller->edit(331, 0.75), kResultOk);  // "UI Scale" 150%
    ASSERT_EQ(controller->edit(1, ambrel::exactNormalized(Parameter::secondThreshold, -1234)), kResultOk);
    ASSERT_EQ(controller->edit(9, ambrel::exactNormalized(Parameter::legacySelector, 7)), kResultOk);
    StoredState state = stored();
    EXPECT_EQ(state.extras[norvik::extra::uiScale], 0.75);
    EXPECT_EQ(state.raw[ambrel::index(Parameter::secondThreshold)], -1234);
    EXPECT_EQ(state.raw[ambrel::index(Parameter::legacySelector)], 7);

    // Slot B still holds the defaults: recalling it brings them back to the processor too.
    controller->changeSnapshot(1);
    state = stored();
    EXPECT_EQ(state.extras[norvik::extra::uiScale], 0.25);
    EXPECT_EQ(state.raw[ambrel::index(Parameter::secondThreshold)], -200);
    EXPECT_EQ(state.raw[ambrel::index(Parameter::legacySelector)], 0);
}

// What changes the sound reaches the processor as the host's parameter points only: an edit
// of it leaves the stored state to the host, and a message naming it is refused.
TEST_F(StoredSetting, SoundParametersNeverTakeThatWay) {
    const StoredState before = stored();
    ASSERT_EQ(controller->edit(0, 0.5), kResultOk);
    ASSERT_EQ(controller->edit(332, 1.0), kResultOk);
    EXPECT_EQ(stored().raw, before.raw);
    EXPECT_EQ(stored().extras, before.extras);

    EXPECT_EQ(deliver(0, 0.5), kResultFalse);
    EXPECT_EQ(deliver(332, 1.0), kResultFalse);
    EXPECT_EQ(deliver(100, 1.0), kResultFalse);
    EXPECT_EQ(deliver(331, std::numeric_limits<double>::quiet_NaN()), kResultFalse);
    EXPECT_EQ(stored().raw, before.raw);
    EXPECT_EQ(stored().extras, before.extras);
    EXPECT_FALSE(stored().bypass);

    // Values beyond 0..1 are clamped, as the host's points are.
    EXPECT_EQ(deliver(331, 7.0), kResultOk);
    EXPECT_EQ(stored().extras[norvik::extra::uiScale], 1.0);
    EXPECT_EQ(deliver(9, -3.0), kResultOk);
    EXPECT_EQ(stored().raw[ambrel::index(Parameter::legacySelector)], 0);
}

} // namespace
