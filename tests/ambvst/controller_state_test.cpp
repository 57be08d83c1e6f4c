// The processor state mirrored into the parameters, and the controller's own snapshot stream.
#include "controller_fixture.h"

#include "ambvst/controller_state.h"
#include "ambvst/state_stream.h"

#include <cmath>
#include <limits>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using ambvst::Snapshot;
using ambvst::testing::ControllerTest;
using ambvst::testing::StreamBytes;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// A snapshot whose every position differs from the defaults and from the other fill.
Snapshot filled(double base) {
    Snapshot s{};
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = base + static_cast<double>(i) / 1000.0;
    return s;
}

StreamBytes versionTwo(std::int32_t slot, const Snapshot& a, const Snapshot& b) {
    StreamBytes s;
    s.text("NQAB").u32(2).u32(66).i32(slot);
    for (double v : a) s.f64(v);
    for (double v : b) s.f64(v);
    return s;
}

StreamBytes versionOne(std::int32_t slot, double a, double b) {
    StreamBytes s;
    s.text("NQAB").u32(1).i32(slot);
    for (int i = 0; i < 32; ++i) s.f64(a);
    for (int i = 0; i < 32; ++i) s.f64(b);
    return s;
}

class ControllerState : public ControllerTest {
protected:
    // Gives the controller distinct snapshots: live settings changed, then stored in A and B.
    void distinctSnapshots() {
        ASSERT_EQ(controller->setState(versionTwo(1, filled(0.1), filled(0.5)).stream()), kResultOk);
    }

    std::vector<char> stored() {
        MemoryStream out;
        EXPECT_EQ(controller->getState(&out), kResultOk);
        return std::vector<char>(out.getData(), out.getData() + out.getSize());
    }
};

TEST_F(ControllerState, ProcessorStateSetsEveryParameterAndLeavesTheSnapshots) {
    distinctSnapshots();
    const ambrel::RawParameters raw = {-1234, -3000, 77777, -10, -20, 0, -5, 1, 0, 11};
    norvik::Extras extras{};
    for (std::size_t i = 0; i < extras.size(); ++i) extras[i] = static_cast<double>(i) / 54.0;
    MemoryStream state;
    ASSERT_TRUE(ambvst::writeState(&state, raw, true));
    ASSERT_TRUE(ambvst::writeExtension(&state, extras));
    state.seek(0, IBStream::kIBSeekSet, nullptr);

    const Snapshot a = controller->snapshot(0);
    const Snapshot b = controller->snapshot(1);
    ASSERT_EQ(controller->setComponentState(&state), kResultOk);
    for (int p = 0; p < 10; ++p) {
        EXPECT_EQ(value(static_cast<ParamID>(p)), ambrel::toNormalized(static_cast<ambrel::Parameter>(p), raw[p])) << p;
    }
    EXPECT_EQ(value(100), 1.0);
    for (std::size_t i = 0; i < extras.size(); ++i) EXPECT_EQ(value(norvik::extraIds[i]), extras[i]) << i;
    EXPECT_EQ(controller->snapshot(0), a);
    EXPECT_EQ(controller->snapshot(1), b);
    EXPECT_EQ(controller->snapshotSlot(), 1);
    EXPECT_TRUE(handler.events.empty()) << "mirroring the processor is no user edit";
}

TEST_F(ControllerState, CompactProcessorStateResetsTheExtras) {
    controller->setParamNormalized(331, 1.0);
    controller->setParamNormalized(100, 1.0);
    MemoryStream state;
    ASSERT_TRUE(ambvst::writeState(&state, ambrel::defaultRawParameters(), false));
    state.seek(0, IBStream::kIBSeekSet, nullptr);
    ASSERT_EQ(controller->setComponentState(&state), kResultOk);
    EXPECT_EQ(value(331), 0.25);
    EXPECT_EQ(value(100), 0.0);
}

TEST_F(ControllerState, MalformedProcessorStateChangesNothing) {
    controller->setParamNormalized(0, 0.5);
    StreamBytes truncated;
    truncated.text("AMV3").u32(1);
    for (int i = 0; i < 10; ++i) truncated.i32(0);  // bypass missing
    StreamBytes badExtension;
    badExtension.text("AMV3").u32(1);
    for (int i = 0; i < 11; ++i) badExtension.i32(0);
    badExtension.text("NQX2").u32(2).u32(55).f64(nan);
    EXPECT_EQ(controller->setComponentState(truncated.stream()), kResultFalse);
    EXPECT_EQ(controller->setComponentState(badExtension.stream()), kResultFalse);
    EXPECT_EQ(controller->setComponentState(nullptr), kResultFalse);
    EXPECT_EQ(value(0), 0.5);
    EXPECT_EQ(value(331), 0.25);
}

TEST_F(ControllerState, StoredStreamLayout) {
    controller->setParamNormalized(0, 0.5);
    const std::vector<char> bytes = stored();
    ASSERT_EQ(bytes.size(), 1072u);
    const auto u32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    const auto f64 = [&](std::size_t at) {
        double v = 0;
        std::memcpy(&v, bytes.data() + at, 8);
        return v;
    };
    EXPECT_EQ(std::string(bytes.data(), 4), "NQAB");
    EXPECT_EQ(u32(4), 2u);
    EXPECT_EQ(u32(8), 66u);
    EXPECT_EQ(u32(12), 0u);
    EXPECT_EQ(f64(16), 0.5) << "the live settings are stored into the current slot first";
    EXPECT_EQ(f64(16 + 8 * 66), ambrel::toNormalized(ambrel::Parameter::threshold, -200)) << "slot B keeps the defaults";
    EXPECT_EQ(f64(16 + 8 * 31), 0.25) << "UI Scale";
}

TEST_F(ControllerState, RoundTripThroughANewController) {
    distinctSnapshots();
    const std::vector<char> bytes = stored();
    auto other = owned(new ambvst::Controller);
    ASSERT_EQ(other->initialize(nullptr), kResultOk);
    StreamBytes in;
    in.bytes = bytes;
    ASSERT_EQ(other->setState(in.stream()), kResultOk);
    EXPECT_EQ(other->snapshotSlot(), 1);
    EXPECT_EQ(other->snapshot(0), controller->snapshot(0));
    EXPECT_EQ(other->snapshot(1), controller->snapshot(1));
    other->terminate();
}

TEST_F(ControllerState, ReadingTheSnapshotsLeavesTheLiveSettings) {
    distinctSnapshots();
    EXPECT_EQ(controller->snapshot(0), filled(0.1));
    EXPECT_EQ(controller->snapshot(1), filled(0.5));
    EXPECT_EQ(value(0), ambrel::toNormalized(ambrel::Parameter::threshold, -200));
    EXPECT_TRUE(handler.events.empty());
}

TEST_F(ControllerState, VersionOneKeepsTheNewerPositions) {
    distinctSnapshots();
    ASSERT_EQ(controller->setState(versionOne(0, 0.25, 0.75).stream()), kResultOk);
    EXPECT_EQ(controller->snapshotSlot(), 0);
    for (std::size_t i = 0; i < 66; ++i) {
        EXPECT_EQ(controller->snapshot(0)[i], i < 32 ? 0.25 : filled(0.1)[i]) << i;
        EXPECT_EQ(controller->snapshot(1)[i], i < 32 ? 0.75 : filled(0.5)[i]) << i;
    }
}

TEST_F(ControllerState, ValuesOutsideTheRangeAreClamped) {
    Snapshot wild = filled(0.1);
    wild[0] = 1.7;
    wild[65] = -3.0;
    ASSERT_EQ(controller->setState(versionTwo(0, wild, wild).stream()), kResultOk);
    EXPECT_EQ(controller->snapshot(0)[0], 1.0);
    EXPECT_EQ(controller->snapshot(1)[65], 0.0);
}

TEST_F(ControllerState, EmptyStreamIsAcceptedAndChangesNothing) {
    distinctSnapshots();
    EXPECT_EQ(controller->setState(StreamBytes{}.stream()), kResultOk);
    EXPECT_EQ(controller->snapshot(0), filled(0.1));
    EXPECT_EQ(controller->snapshotSlot(), 1);
}

TEST_F(ControllerState, MissingStreamIsAnInvalidArgument) {
    EXPECT_EQ(controller->setState(nullptr), kInvalidArgument);
    EXPECT_EQ(controller->getState(nullptr), kInvalidArgument);
}

TEST_F(ControllerState, MalformedStreamsAreRefusedAndChangeNothing) {
    Snapshot withNan = filled(0.2);
    withNan[40] = nan;
    Snapshot withInfinity = filled(0.2);
    withInfinity[65] = std::numeric_limits<double>::infinity();
    const std::pair<const char*, StreamBytes> cases[] = {
        {"slot 2", versionTwo(2, filled(0.2), filled(0.3))},
        {"slot -1", versionTwo(-1, filled(0.2), filled(0.3))},
        {"version-1 slot 2", versionOne(2, 0.2, 0.3)},
        {"version 3", StreamBytes{}.text("NQAB").u32(3).u32(66).i32(0)},
        {"version 0", StreamBytes{}.text("NQAB").u32(0).i32(0)},
        {"count 32 in version 2", StreamBytes{}.text("NQAB").u32(2).u32(32).i32(0)},
        {"foreign magic", StreamBytes{}.text("NQAC").u32(2).u32(66).i32(0)},
        {"one byte", StreamBytes{}.text("N")},
        {"three bytes", StreamBytes{}.text("NQA")},
        {"magic only", StreamBytes{}.text("NQAB")},
        {"no count", StreamBytes{}.text("NQAB").u32(2)},
        {"no slot", StreamBytes{}.text("NQAB").u32(2).u32(66)},
        {"slot B cut short", versionTwo(0, filled(0.2), filled(0.3)).cut(1)},
        {"version 1 cut short", versionOne(0, 0.2, 0.3).cut(8)},
        {"NaN in slot A", versionTwo(0, withNan, filled(0.3))},
        {"infinity in slot B", versionTwo(0, filled(0.3), withInfinity)},
    };
    for (const auto& [name, input] : cases) {
        distinctSnapshots();
        EXPECT_EQ(controller->setState(input.stream()), kResultFalse) << name;
        EXPECT_EQ(controller->snapshot(0), filled(0.1)) << name;
        EXPECT_EQ(controller->snapshot(1), filled(0.5)) << name;
        EXPECT_EQ(controller->snapshotSlot(), 1) << name;
    }
}

// Accepts a fixed number of bytes and refuses the rest.
class ShortStream : public MemoryStream {
public:
    explicit ShortStream(int32 capacity) : capacity(capacity) {}
    tresult PLUGIN_API write(void* buffer, int32 numBytes, int32* numBytesWritten) override {
        if (getSize() + numBytes > capacity) {
            if (numBytesWritten) *numBytesWritten = 0;
            return kResultFalse;
        }
        return MemoryStream::write(buffer, numBytes, numBytesWritten);
    }

private:
    int32 capacity;
};

TEST_F(ControllerState, FailedWriteIsReported) {
    for (int32 capacity : {0, 12, 16, 1071}) {
        auto stream = owned(new ShortStream(capacity));
        EXPECT_EQ(controller->getState(stream), kResultFalse) << capacity;
    }
    auto roomy = owned(new ShortStream(1072));
    EXPECT_EQ(controller->getState(roomy), kResultOk);
}

} // namespace
