// Telemetry into the controller's mailbox, over either transport, and out through the export.
#include "controller_fixture.h"

#include "ambvst/plugin_ids.h"
#include "ambvst/telemetry_export.h"

#include "public.sdk/source/vst/hosting/hostclasses.h"
#include "public.sdk/source/vst/vsteditcontroller.h"

#include <cmath>
#include <limits>
#include <vector>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using ambvst::telemetryContextId;
using ambvst::testing::ControllerTest;

// A record every field of which can be told apart.
norvik::Telemetry record(std::uint64_t frames) {
    norvik::Telemetry t{};
    t.frames = frames;
    t.sampleRate = 44100.0;
    t.channels = 2;
    t.inputPeak[0] = 0.5f;
    t.outputRms[1] = 0.25f;
    t.attenuation = 3.5f;
    for (std::size_t i = 0; i < norvik::telemetryWaveLength; ++i) {
        t.waveLeft[i] = static_cast<float>(i) / 2048.0f;
        t.waveRight[i] = -static_cast<float>(i) / 4096.0f;
    }
    return t;
}

bool same(const norvik::Telemetry& a, const norvik::Telemetry& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class ControllerTelemetry : public ControllerTest {
protected:
    norvik::Telemetry newest() {
        norvik::Telemetry t{};
        EXPECT_TRUE(controller->telemetry().read(t));
        return t;
    }

    void deliver(std::vector<DataExchangeBlock> blocks, DataExchangeUserContextID context = telemetryContextId) {
        controller->onDataExchangeBlocksReceived(context, static_cast<uint32>(blocks.size()), blocks.data(), false);
    }

    static DataExchangeBlock block(norvik::Telemetry& t, uint32 size = sizeof(norvik::Telemetry)) {
        return {&t, size, 0};
    }

    IPtr<IMessage> message(const char* id) {
        auto m = owned(new HostMessage);
        m->setMessageID(id);
        m->getAttributes()->setInt("UserContextID", telemetryContextId);
        return m;
    }

    const norvik::Telemetry untouched{};  // the mailbox before anything was published
};

TEST_F(ControllerTelemetry, BlocksAreDeliveredOnTheUserInterfaceThread) {
    TBool background = true;
    controller->queueOpened(telemetryContextId, sizeof(norvik::Telemetry), background);
    EXPECT_FALSE(background);
}

TEST_F(ControllerTelemetry, ABlockOfOurQueueReachesTheMailbox) {
    norvik::Telemetry sent = record(1470);
    deliver({block(sent)});
    EXPECT_TRUE(same(newest(), sent));
}

TEST_F(ControllerTelemetry, TwoBlocksInOneDeliveryLeaveTheSecond) {
    norvik::Telemetry first = record(1);
    norvik::Telemetry second = record(2);
    deliver({block(first), block(second)});
    EXPECT_TRUE(same(newest(), second));
}

TEST_F(ControllerTelemetry, ForeignBlocksAreIgnored) {
    norvik::Telemetry sent = record(5);
    deliver({block(sent, 8000)});
    deliver({block(sent, sizeof(norvik::Telemetry) + 1)});
    deliver({block(sent)}, telemetryContextId + 1);
    deliver({{nullptr, sizeof(norvik::Telemetry), 0}});
    controller->onDataExchangeBlocksReceived(telemetryContextId, 3, nullptr, false);
    EXPECT_TRUE(same(newest(), untouched));
}

TEST_F(ControllerTelemetry, AWrongSizedBlockDoesNotHideTheNextOne) {
    norvik::Telemetry wrong = record(3);
    norvik::Telemetry right = record(4);
    deliver({block(right), block(wrong, 8000)});
    EXPECT_TRUE(same(newest(), right));
}

TEST_F(ControllerTelemetry, RecordsWithNumbersThatAreNotFiniteAreDropped) {
    norvik::Telemetry good = record(10);
    deliver({block(good)});
    const auto poisoned = [](auto change) {
        norvik::Telemetry t = record(11);
        change(t);
        return t;
    };
    norvik::Telemetry bad[] = {
        poisoned([](norvik::Telemetry& t) { t.sampleRate = std::numeric_limits<double>::quiet_NaN(); }),
        poisoned([](norvik::Telemetry& t) { t.inputPeak[1] = std::numeric_limits<float>::infinity(); }),
        poisoned([](norvik::Telemetry& t) { t.attenuation = std::numeric_limits<float>::quiet_NaN(); }),
        poisoned([](norvik::Telemetry& t) { t.waveRight[1023] = std::numeric_limits<float>::quiet_NaN(); }),
    };
    for (norvik::Telemetry& t : bad) deliver({block(t)});
    EXPECT_TRUE(same(newest(), good));
}

TEST_F(ControllerTelemetry, QueueClosedPublishesTheNeutralRecord) {
    norvik::Telemetry sent = record(9);
    deliver({block(sent)});
    controller->queueClosed(12345);  // any context
    const norvik::Telemetry t = newest();
    EXPECT_TRUE(same(t, norvik::neutralTelemetry()));
    EXPECT_EQ(t.sampleRate, 48000.0);
    EXPECT_EQ(t.channels, 2u);
    EXPECT_EQ(t.frames, 0u);
}

TEST_F(ControllerTelemetry, DataExchangeMessagesReachTheMailbox) {
    norvik::Telemetry sent = record(77);
    IPtr<IMessage> m = message("DataExchange");
    m->getAttributes()->setBinary("Data", &sent, sizeof sent);
    EXPECT_EQ(controller->notify(m), kResultOk);
    EXPECT_TRUE(same(newest(), sent));

    EXPECT_EQ(controller->notify(message("DataExchangeQueueClosed")), kResultOk);
    EXPECT_TRUE(same(newest(), norvik::neutralTelemetry()));
}

TEST_F(ControllerTelemetry, MessagesOfAnotherQueueOrKindLeaveTheMailbox) {
    norvik::Telemetry sent = record(78);
    auto other = owned(new HostMessage);
    other->setMessageID("DataExchange");
    other->getAttributes()->setInt("UserContextID", telemetryContextId + 1);
    other->getAttributes()->setBinary("Data", &sent, sizeof sent);
    EXPECT_EQ(controller->notify(other), kResultOk) << "the message is data exchange, only not ours";
    EXPECT_NE(controller->notify(message("SomethingElse")), kResultOk);
    EXPECT_EQ(controller->notify(nullptr), kInvalidArgument);
    EXPECT_TRUE(same(newest(), untouched));
}

TEST_F(ControllerTelemetry, ExportReadsOurControllers) {
    norvik::Telemetry sent = record(1600);
    deliver({block(sent)});
    auto* asHostHoldsIt = static_cast<IEditController*>(controller.get());
    norvik::Telemetry out{};
    ASSERT_TRUE(NorvikReadTelemetry(asHostHoldsIt, &out));
    EXPECT_TRUE(same(out, sent));

    controller->queueClosed(telemetryContextId);
    ASSERT_TRUE(NorvikReadTelemetry(asHostHoldsIt, &out));
    EXPECT_TRUE(same(out, norvik::neutralTelemetry()));
}

TEST_F(ControllerTelemetry, ExportRefusesMissingPointersAndForeignControllers) {
    norvik::Telemetry out = record(1);
    const norvik::Telemetry before = out;
    EXPECT_FALSE(NorvikReadTelemetry(nullptr, &out));
    EXPECT_FALSE(NorvikReadTelemetry(controller.get(), nullptr));
    auto foreign = owned(new EditController);
    EXPECT_FALSE(NorvikReadTelemetry(foreign, &out));
    EXPECT_TRUE(same(out, before));
}

TEST(ControllerTelemetryExport, HoldsNoReferenceAfterwards) {
    FUnknown* created = ambvst::Controller::create(nullptr);
    FUnknownPtr<IEditController> controller(created);
    created->release();
    norvik::Telemetry out{};
    EXPECT_TRUE(NorvikReadTelemetry(controller, &out));
    EXPECT_EQ(controller->addRef(), 2u);
    EXPECT_EQ(controller->release(), 1u);
}

} // namespace
