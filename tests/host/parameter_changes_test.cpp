/*
 * Pins down the containers that carry parameter changes into and out of a block: a queue of offset
 * and value points for one parameter, and a set of such queues looked up by parameter id. A queue
 * can be filled in two ways: addPoint sorts by offset and refuses negative offsets, while append
 * stores what it is given in call order. Both containers have a fixed capacity and refuse what
 * does not fit, and the last test requires that filling and clearing allocate nothing.
 */
#include "host/parameter_changes.h"

#include "support/allocation_counter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using norvikhost::ParameterChanges;
using norvikhost::ParamValueQueue;

// Reads the points back through getPoint, in index order, so a test can compare the whole queue at
// once.
std::vector<std::pair<int32, ParamValue>> pointsOf(IParamValueQueue& queue) {
    std::vector<std::pair<int32, ParamValue>> points;
    for (int32 i = 0; i < queue.getPointCount(); ++i) {
        int32 offset = 0;
        ParamValue value = 0;
        EXPECT_EQ(queue.getPoint(i, offset, value), kResultTrue);
        points.emplace_back(offset, value);
    }
    return points;
}

TEST(ParamValueQueue, AddPointKeepsOffsetOrderAndReplacesEqualOffsets) {
    ParamValueQueue queue(3);
    queue.reset(9);
    int32 index = -1;
    EXPECT_EQ(queue.addPoint(10, 0.1, index), kResultTrue);
    EXPECT_EQ(index, 0);
    // Offset 2 sorts before 10, so the new point lands at index 0 and moves the first one to index
    // 1.
    EXPECT_EQ(queue.addPoint(2, 0.2, index), kResultTrue);
    EXPECT_EQ(index, 0);
    // Offset 10 is already present at index 1, so its value changes from 0.1 to 0.3 and the queue
    // still holds two points.
    EXPECT_EQ(queue.addPoint(10, 0.3, index), kResultTrue);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(queue.addPoint(5, 0.4, index), kResultTrue);
    EXPECT_EQ(pointsOf(queue), (std::vector<std::pair<int32, ParamValue>>{{2, 0.2}, {5, 0.4}, {10, 0.3}}));

    // Offset 7 is new and would need a fourth place in a queue of three. An offset already present
    // would still be accepted as a replacement.
    EXPECT_EQ(queue.addPoint(7, 0.5, index), kResultFalse) << "full";
    EXPECT_EQ(queue.addPoint(-1, 0.5, index), kInvalidArgument);
    EXPECT_EQ(queue.getPointCount(), 3);
    EXPECT_EQ(queue.getParameterId(), 9u);

    int32 offset = 0;
    ParamValue value = 0;
    EXPECT_EQ(queue.getPoint(3, offset, value), kInvalidArgument);
    EXPECT_EQ(queue.getPoint(-1, offset, value), kInvalidArgument);
}

TEST(ParamValueQueue, AppendKeepsPointsExactlyAsGiven) {
    ParamValueQueue queue(4);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(queue.append(30, 2.5));
    EXPECT_TRUE(queue.append(-4, nan));
    EXPECT_TRUE(queue.append(10, -1.0));
    const auto points = pointsOf(queue);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0], std::make_pair(30, 2.5));
    EXPECT_EQ(points[1].first, -4);
    // NaN compares unequal to itself, so this point is checked in parts and not as a pair.
    EXPECT_TRUE(std::isnan(points[1].second));
    EXPECT_EQ(points[2], std::make_pair(10, -1.0));
}

TEST(ParameterChanges, OneQueuePerParameterWithinItsCapacity) {
    ParameterChanges changes(2, 4);
    int32 index = -1;
    IParamValueQueue* a = changes.addParameterData(100, index);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(index, 0);
    IParamValueQueue* b = changes.addParameterData(200, index);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(changes.addParameterData(100, index), a);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(changes.addParameterData(300, index), nullptr) << "full";
    // The refusal must also overwrite the 0 left by the previous call.
    EXPECT_EQ(index, -1);

    EXPECT_EQ(changes.getParameterCount(), 2);
    EXPECT_EQ(changes.getParameterData(1), b);
    EXPECT_EQ(changes.getParameterData(2), nullptr);
    EXPECT_EQ(changes.getParameterData(-1), nullptr);
    EXPECT_EQ(changes.find(200), b);
    EXPECT_EQ(changes.find(300), nullptr);

    EXPECT_TRUE(changes.add(200, 3, 0.75));
    EXPECT_EQ(b->getPointCount(), 1);
    // Both queues belong to parameters 100 and 200, so there is none for 300.
    EXPECT_FALSE(changes.add(300, 0, 0.5));

    changes.clear();
    EXPECT_EQ(changes.getParameterCount(), 0);
    // The same queue object now serves another parameter, so pointers obtained before clear must
    // not be used as if they still meant the old one.
    ASSERT_EQ(changes.addParameterData(300, index), a) << "storage is reused";
    EXPECT_EQ(a->getPointCount(), 0);
    EXPECT_EQ(a->getParameterId(), 300u);
}

TEST(ParameterChanges, FillingAndClearingDoNotAllocate) {
    ParameterChanges changes(8, 16);
    // Constructed after changes, so the storage reserved by its constructor is not counted.
    norvik::testing::AllocationCounter allocations;
    for (int round = 0; round < 3; ++round) {
        for (ParamID id = 0; id < 8; ++id) {
            // Offsets run downwards, so each point has to go in front of those already stored;
            // this covers insertion with shifting and not just adding at the end.
            for (int32 offset = 15; offset >= 0; --offset) {
                int32 index = 0;
                changes.addParameterData(id, index)->addPoint(offset, 0.5, index);
            }
        }
        changes.clear();
    }
    EXPECT_EQ(allocations.count(), 0u);
}

} // namespace
