/*
 * Holds one block's parameter changes in a fixed pool of queues, each with a fixed array of
 * points. A `count` at both levels marks the part in use, so emptying resets a number and leaves
 * old entries behind it, which must not be read. The host can add points unchecked through add and
 * append, while addPoint keeps them in order. Queues are found by a linear search for the
 * parameter ID.
 */
#include "host/parameter_changes.h"

#include <algorithm>

namespace norvikhost {

using namespace Steinberg;
using namespace Steinberg::Vst;

// A negative capacity becomes zero; cast directly to size_t it would ask for an enormous array. A
// queue without capacity refuses every point.
ParamValueQueue::ParamValueQueue(int32 capacity) : points(static_cast<std::size_t>(std::max(capacity, 0))) {}

void ParamValueQueue::reset(ParamID id) {
    parameterId = id;
    count = 0;
}

bool ParamValueQueue::append(int32 sampleOffset, ParamValue value) {
    if (count == static_cast<int32>(points.size()))
        return false;
    points[static_cast<std::size_t>(count++)] = {sampleOffset, value};
    return true;
}

tresult PLUGIN_API ParamValueQueue::getPoint(int32 index, int32& sampleOffset, ParamValue& value) {
    if (index < 0 || index >= count)
        return kInvalidArgument;
    sampleOffset = points[static_cast<std::size_t>(index)].offset;
    value = points[static_cast<std::size_t>(index)].value;
    return kResultTrue;
}

// The binary search needs the points already sorted by offset, so this must not follow append
// calls that left them out of order.
tresult PLUGIN_API ParamValueQueue::addPoint(int32 sampleOffset, ParamValue value, int32& index) {
    if (sampleOffset < 0)
        return kInvalidArgument;
    const auto begin = points.begin();
    const auto end = begin + count;
    const auto at = std::lower_bound(begin, end, sampleOffset,
                                     [](const Point& p, int32 offset) { return p.offset < offset; });
    // Tested before the capacity, so a full queue still accepts a new value for an offset it
    // holds.
    if (at != end && at->offset == sampleOffset) {
        at->value = value;
        index = static_cast<int32>(at - begin);
        return kResultTrue;
    }
    if (count == static_cast<int32>(points.size()))
        return kResultFalse;
    // Opens a gap by shifting later points one place, last one first because the ranges overlap;
    // the capacity check guarantees the extra place. Adding offset 96 to 0, 64, 128 finds position
    // 2, moves 128 to 3 and reports index 2.
    std::move_backward(at, end, end + 1);
    *at = {sampleOffset, value};
    ++count;
    index = static_cast<int32>(at - begin);
    return kResultTrue;
}

tresult PLUGIN_API ParamValueQueue::queryInterface(const TUID iid, void** obj) {
    if (!obj)
        return kInvalidArgument;
    QUERY_INTERFACE(iid, obj, FUnknown::iid, IParamValueQueue)
    QUERY_INTERFACE(iid, obj, IParamValueQueue::iid, IParamValueQueue)
    *obj = nullptr;
    return kNoInterface;
}

// Each queue is a copy of one prototype, and copying its vector gives each its own array of
// maxPoints points.
ParameterChanges::ParameterChanges(int32 maxParameters, int32 maxPoints)
    : queues(static_cast<std::size_t>(std::max(maxParameters, 0)), ParamValueQueue(maxPoints)) {}

ParamValueQueue* ParameterChanges::find(ParamID id) {
    // Stops at count because queues beyond it still carry the IDs of earlier blocks.
    for (int32 i = 0; i < count; ++i) {
        if (queues[static_cast<std::size_t>(i)].getParameterId() == id)
            return &queues[static_cast<std::size_t>(i)];
    }
    return nullptr;
}

bool ParameterChanges::add(ParamID id, int32 sampleOffset, ParamValue value) {
    int32 index = 0;
    if (!addParameterData(id, index))
        return false;
    return queues[static_cast<std::size_t>(index)].append(sampleOffset, value);
}

IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData(int32 index) {
    if (index < 0 || index >= count)
        return nullptr;
    // The pool is not resized after construction, so the address stays valid, but after clear()
    // the queue may be given to another parameter.
    return &queues[static_cast<std::size_t>(index)];
}

IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData(const ParamID& id, int32& index) {
    // Searching first keeps one queue per parameter, and a parameter already present is found even
    // when the pool is full.
    for (int32 i = 0; i < count; ++i) {
        if (queues[static_cast<std::size_t>(i)].getParameterId() == id) {
            index = i;
            return &queues[static_cast<std::size_t>(i)];
        }
    }
    if (count == static_cast<int32>(queues.size())) {
        index = -1;
        return nullptr;
    }
    index = count;
    // clear() leaves the queues themselves untouched, so this reset is what drops points from an
    // earlier block.
    queues[static_cast<std::size_t>(count)].reset(id);
    return &queues[static_cast<std::size_t>(count++)];
}

tresult PLUGIN_API ParameterChanges::queryInterface(const TUID iid, void** obj) {
    if (!obj)
        return kInvalidArgument;
    QUERY_INTERFACE(iid, obj, FUnknown::iid, IParameterChanges)
    QUERY_INTERFACE(iid, obj, IParameterChanges::iid, IParameterChanges)
    *obj = nullptr;
    return kNoInterface;
}

} // namespace norvikhost
