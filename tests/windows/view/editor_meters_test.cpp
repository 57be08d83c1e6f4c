#include "editor_host.h"

#include "ambvst/plugin_ids.h"
#include "norvik/dsp/extras.h"

namespace ambvst::testing {
namespace {

using namespace Steinberg;

constexpr std::size_t meteringModeIndex = 19;

class EditorMeters : public EditorHost {
protected:
    void SetUp() override { ASSERT_EQ(attach(), kResultOk); }

    void deliver(norvik::Telemetry& record) {
        Vst::DataExchangeBlock block{&record, sizeof(record), 0};
        controller->onDataExchangeBlocksReceived(telemetryContextId, 1, &block, false);
    }

    void setHostMeters() {
        setValue(inputLeftMeterId, 0.1);
        setValue(inputRightMeterId, 0.2);
        setValue(attenuationMeterId, 0.5);
        setValue(outputLeftMeterId, 0.3);
        setValue(outputRightMeterId, 0.4);
        setValue(formatRate, 96000.0 / 384000.0);
        setValue(formatChannels, 0.0);
    }

    static norvik::Telemetry record(std::uint64_t frames) {
        norvik::Telemetry t = norvik::neutralTelemetry();
        t.frames = frames;
        t.sampleRate = 44100.0;
        t.channels = 2;
        t.inputPeak[0] = 0.8f;
        t.inputPeak[1] = 0.7f;
        t.inputRms[0] = 0.4f;
        t.inputRms[1] = 0.3f;
        t.outputPeak[0] = 0.6f;
        t.outputPeak[1] = 0.5f;
        t.outputRms[0] = 0.2f;
        t.outputRms[1] = 0.1f;
        t.attenuation = 6.0f;
        return t;
    }
};

TEST_F(EditorMeters, FollowTheHostsOutputParametersWhileNoTelemetryCame) {
    setHostMeters();
    tick();
    const norvik::Surface& s = surface();
    EXPECT_FALSE(s.telemetryFresh);
    EXPECT_DOUBLE_EQ(s.inputLevel[0], 0.1);
    EXPECT_DOUBLE_EQ(s.inputLevel[1], 0.2);
    EXPECT_DOUBLE_EQ(s.attenuationDb, 15.0);
    EXPECT_DOUBLE_EQ(s.outputLevel[0], 0.3);
    EXPECT_DOUBLE_EQ(s.outputLevel[1], 0.4);
    EXPECT_DOUBLE_EQ(s.hostSampleRate, 96000.0);
    EXPECT_FALSE(s.hostStereo);

    // The neutral record a closing queue leaves behind counts as none.
    controller->queueClosed(telemetryContextId);
    tick();
    EXPECT_FALSE(s.telemetryFresh);
    EXPECT_DOUBLE_EQ(s.inputLevel[0], 0.1);
}

TEST_F(EditorMeters, FreshTelemetryDrivesTheMetersAndStaleTelemetryRestsThem) {
    setHostMeters();
    norvik::Telemetry t = record(480);
    deliver(t);
    tick();
    const norvik::Surface& s = surface();
    ASSERT_TRUE(s.telemetryFresh);
    EXPECT_EQ(s.telemetry.frames, 480u);
    EXPECT_DOUBLE_EQ(s.inputLevel[0], 0.8f);
    EXPECT_DOUBLE_EQ(s.inputLevel[1], 0.7f);
    EXPECT_DOUBLE_EQ(s.outputLevel[0], 0.6f);
    EXPECT_DOUBLE_EQ(s.outputLevel[1], 0.5f);
    EXPECT_DOUBLE_EQ(s.attenuationDb, 6.0);
    EXPECT_DOUBLE_EQ(s.hostSampleRate, 44100.0);
    EXPECT_TRUE(s.hostStereo);

    setValue(norvik::extraIds[meteringModeIndex], 1.0);  // RMS
    tick();
    EXPECT_DOUBLE_EQ(s.inputLevel[0], 0.4f);
    EXPECT_DOUBLE_EQ(s.outputLevel[1], 0.1f);

    // The same record again is no news: it does not keep the meters alive.
    Sleep(300);
    deliver(t);
    tick();
    EXPECT_FALSE(s.telemetryFresh);
    EXPECT_EQ(s.inputLevel, (std::array<double, 2>{}));
    EXPECT_EQ(s.outputLevel, (std::array<double, 2>{}));
    EXPECT_DOUBLE_EQ(s.attenuationDb, 0.0) << "not the host's 15 dB either";

    norvik::Telemetry next = record(960);
    deliver(next);
    tick();
    EXPECT_TRUE(s.telemetryFresh);
    EXPECT_DOUBLE_EQ(s.inputLevel[0], 0.4f);
}

} // namespace
} // namespace ambvst::testing
