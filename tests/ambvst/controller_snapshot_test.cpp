// Single edits and the A/B snapshots, as the host's component handler sees them.
#include "controller_fixture.h"

#include "ambrel/parameters.h"
#include "ambvst/snapshot.h"

#include <limits>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using ambvst::Snapshot;
using ambvst::snapshotParamId;
using ambvst::testing::ControllerTest;
using Kind = ambvst::testing::RecordingHandler::Kind;
using Event = ambvst::testing::RecordingHandler::Event;

class Snapshots : public ControllerTest {
protected:
    // Changes a few settings of every kind without going through the host.
    void changeSettings(double to) {
        for (ParamID id : {0u, 2u, 7u, 100u, 300u, 331u, 372u}) controller->setParamNormalized(id, to);
    }

    // The 66 edits of a snapshot switch, in snapshot order, inside one group edit.
    static std::vector<Event> groupEdit(const Snapshot& values) {
        std::vector<Event> events{{Kind::startGroup}};
        for (int position = 0; position < ambvst::snapshotSize; ++position) {
            const ParamID id = snapshotParamId(position);
            events.push_back({Kind::begin, id});
            events.push_back({Kind::perform, id, values[static_cast<std::size_t>(position)]});
            events.push_back({Kind::end, id});
        }
        events.push_back({Kind::finishGroup});
        return events;
    }
};

TEST(SnapshotLayout, PositionsAreLegacyBypassThenExtras) {
    EXPECT_EQ(snapshotParamId(0), 0u);
    EXPECT_EQ(snapshotParamId(9), 9u);
    EXPECT_EQ(snapshotParamId(10), 100u);
    EXPECT_EQ(snapshotParamId(11), 300u);
    EXPECT_EQ(snapshotParamId(28), 320u) << "extra index 17";
    EXPECT_EQ(snapshotParamId(32), 332u) << "the last position of the first stream version";
    EXPECT_EQ(snapshotParamId(33), 340u);
    EXPECT_EQ(snapshotParamId(65), 372u);
}

TEST_F(Snapshots, EditIsOneCompleteGesture) {
    ASSERT_EQ(controller->edit(300, 0.25), kResultOk);
    EXPECT_EQ(handler.events, (std::vector<Event>{{Kind::begin, 300}, {Kind::perform, 300, 0.25}, {Kind::end, 300}}));
    EXPECT_EQ(value(300), 0.25);
}

TEST_F(Snapshots, EditClampsTheValue) {
    controller->edit(0, 1.5);
    controller->edit(1, -2.0);
    EXPECT_EQ(handler.events[1], (Event{Kind::perform, 0, 1.0}));
    EXPECT_EQ(handler.events[4], (Event{Kind::perform, 1, 0.0}));
    EXPECT_EQ(value(0), 1.0);
    EXPECT_EQ(value(1), 0.0);
}

TEST_F(Snapshots, EditRefusesNonFiniteValuesAndUnknownIds) {
    const double before = value(0);
    EXPECT_EQ(controller->edit(0, std::numeric_limits<double>::quiet_NaN()), kInvalidArgument);
    EXPECT_EQ(controller->edit(0, std::numeric_limits<double>::infinity()), kInvalidArgument);
    EXPECT_EQ(controller->edit(317, 0.5), kInvalidArgument);
    EXPECT_TRUE(handler.events.empty());
    EXPECT_EQ(value(0), before);
}

TEST_F(Snapshots, HostValuesThatAreNotFiniteAreRefused) {
    const double before = value(300);
    EXPECT_EQ(controller->setParamNormalized(300, std::numeric_limits<double>::quiet_NaN()), kInvalidArgument);
    EXPECT_EQ(value(300), before);
    // The snapshot stream therefore stays readable.
    MemoryStream out;
    ASSERT_EQ(controller->getState(&out), kResultOk);
    out.seek(0, IBStream::kIBSeekSet, nullptr);
    EXPECT_EQ(controller->setState(&out), kResultOk);
}

TEST_F(Snapshots, SwitchingTwiceReturnsExactly) {
    changeSettings(0.3);
    const Snapshot onA = controller->currentSnapshot();
    controller->changeSnapshot(-1);
    EXPECT_EQ(controller->snapshotSlot(), 1);
    EXPECT_NE(controller->currentSnapshot(), onA) << "B still holds the defaults";
    changeSettings(0.9);  // changed while on B
    const Snapshot onB = controller->currentSnapshot();
    controller->changeSnapshot(-1);
    EXPECT_EQ(controller->snapshotSlot(), 0);
    EXPECT_EQ(controller->currentSnapshot(), onA);
    controller->changeSnapshot(-1);
    EXPECT_EQ(controller->currentSnapshot(), onB) << "the slot that was left kept the changed settings";
}

TEST_F(Snapshots, SelectingTheCurrentSlotResendsEveryValueInOneGroup) {
    changeSettings(0.4);
    const Snapshot live = controller->currentSnapshot();
    controller->changeSnapshot(0);
    EXPECT_EQ(controller->snapshotSlot(), 0);
    EXPECT_EQ(handler.events, groupEdit(live));
    EXPECT_EQ(controller->currentSnapshot(), live);
}

TEST_F(Snapshots, SwitchingSendsTheOtherSlot) {
    const Snapshot defaults = controller->currentSnapshot();
    changeSettings(0.6);
    controller->changeSnapshot(1);
    EXPECT_EQ(handler.events, groupEdit(defaults));
    handler.events.clear();
    controller->changeSnapshot(7);  // any positive value selects B
    EXPECT_EQ(controller->snapshotSlot(), 1);
    EXPECT_EQ(handler.events, groupEdit(defaults));
}

TEST_F(Snapshots, CopyThenSwitchChangesNothing) {
    changeSettings(0.7);
    const Snapshot live = controller->currentSnapshot();
    controller->copySnapshot();
    EXPECT_EQ(controller->snapshot(0), live);
    EXPECT_EQ(controller->snapshot(1), live);
    EXPECT_TRUE(handler.events.empty()) << "copying sends nothing";
    controller->changeSnapshot(-1);
    EXPECT_EQ(controller->currentSnapshot(), live);
    EXPECT_EQ(handler.events, groupEdit(live));
}

TEST_F(Snapshots, CopyFromSlotB) {
    controller->changeSnapshot(1);
    changeSettings(0.2);
    const Snapshot live = controller->currentSnapshot();
    controller->copySnapshot();
    EXPECT_EQ(controller->snapshot(0), live);
    EXPECT_EQ(controller->snapshotSlot(), 1);
}

TEST(SnapshotsWithoutHost, SwitchingWorksWithoutAComponentHandler) {
    auto controller = owned(new ambvst::Controller);
    ASSERT_EQ(controller->initialize(nullptr), kResultOk);
    controller->setParamNormalized(0, 0.1);
    controller->changeSnapshot(-1);
    EXPECT_EQ(controller->getParamNormalized(0), ambrel::toNormalized(ambrel::Parameter::threshold, -200));
    controller->changeSnapshot(-1);
    EXPECT_EQ(controller->getParamNormalized(0), 0.1);
    controller->terminate();
}

} // namespace
