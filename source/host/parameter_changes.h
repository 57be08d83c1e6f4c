#pragma once

#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <vector>

namespace norvikhost {

// The points of one parameter within a block, kept sorted by sample offset in storage
// reserved up front. Owned by its ParameterChanges: reference counting does nothing, and a
// plug-in may use the queue only during the process call it was given in.
class ParamValueQueue final : public Steinberg::Vst::IParamValueQueue {
public:
    explicit ParamValueQueue(Steinberg::int32 capacity);

    // Empties the queue and gives it to parameter id.
    void reset(Steinberg::Vst::ParamID id);
    // Appends a point exactly as given: no sorting, no checks of offset or value, so that a
    // host can hand a plug-in the unsorted or out-of-range points real hosts may send.
    // False when the queue is full.
    bool append(Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value);

    Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return parameterId; }
    Steinberg::int32 PLUGIN_API getPointCount() override { return count; }
    // kInvalidArgument for an index outside the points.
    Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                           Steinberg::Vst::ParamValue& value) override;
    // Inserts in offset order; a point at an offset already present replaces its value.
    // kInvalidArgument for a negative offset, kResultFalse when the queue is full.
    Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value,
                                           Steinberg::int32& index) override;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    struct Point {
        Steinberg::int32 offset;
        Steinberg::Vst::ParamValue value;
    };

    Steinberg::Vst::ParamID parameterId = 0;
    Steinberg::int32 count = 0;
    std::vector<Point> points;
};

// The parameter changes of one block (input or output), with room for maxParameters
// parameters of maxPoints points each reserved up front: filling and clearing never
// allocate, so the audio thread may use them. Reference counting does nothing, as above.
class ParameterChanges final : public Steinberg::Vst::IParameterChanges {
public:
    ParameterChanges(Steinberg::int32 maxParameters, Steinberg::int32 maxPoints);

    // Removes every parameter (for the next block).
    void clear() { count = 0; }

    // The queue of id, or nullptr when the block has no change of it.
    ParamValueQueue* find(Steinberg::Vst::ParamID id);
    // Appends one point as given (see ParamValueQueue::append), opening the parameter's
    // queue when needed; false when full.
    bool add(Steinberg::Vst::ParamID id, Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value);

    Steinberg::int32 PLUGIN_API getParameterCount() override { return count; }
    // nullptr for an index outside the parameters.
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override;
    // The parameter's queue (added when new) and its index; nullptr and index -1 when full.
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID& id,
                                                                  Steinberg::int32& index) override;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    Steinberg::int32 count = 0;
    std::vector<ParamValueQueue> queues;
};

} // namespace norvikhost
