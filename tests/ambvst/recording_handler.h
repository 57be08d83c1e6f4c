#pragma once

#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <vector>

namespace ambvst::testing {

// A host's component handler that records every edit call the controller makes. Not
// reference counted: it lives in the test fixture and must outlive the controller's hold.
class RecordingHandler : public Steinberg::Vst::IComponentHandler, public Steinberg::Vst::IComponentHandler2 {
public:
    enum class Kind { begin, perform, end, startGroup, finishGroup };
    struct Event {
        Kind kind;
        Steinberg::Vst::ParamID id = 0;
        Steinberg::Vst::ParamValue value = 0;
        bool operator==(const Event&) const = default;
    };
    std::vector<Event> events;

    // The kinds of the recorded events for one parameter, in order.
    std::vector<Kind> kindsFor(Steinberg::Vst::ParamID id) const {
        std::vector<Kind> kinds;
        for (const auto& e : events) {
            if (e.id == id) kinds.push_back(e.kind);
        }
        return kinds;
    }

    // The value of the last performEdit for one parameter; -1 where there was none.
    double lastPerformed(Steinberg::Vst::ParamID id) const {
        double v = -1.0;
        for (const auto& e : events) {
            if (e.id == id && e.kind == Kind::perform) v = e.value;
        }
        return v;
    }

    Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override { return add({Kind::begin, id}); }
    Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue v) override {
        return add({Kind::perform, id, v});
    }
    Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override { return add({Kind::end, id}); }
    Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32) override { return Steinberg::kResultOk; }

    Steinberg::tresult PLUGIN_API setDirty(Steinberg::TBool) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API requestOpenEditor(Steinberg::FIDString) override { return Steinberg::kResultFalse; }
    Steinberg::tresult PLUGIN_API startGroupEdit() override { return add({Kind::startGroup}); }
    Steinberg::tresult PLUGIN_API finishGroupEdit() override { return add({Kind::finishGroup}); }

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override {
        if (Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::Vst::IComponentHandler2::iid)) {
            *obj = static_cast<Steinberg::Vst::IComponentHandler2*>(this);
            return Steinberg::kResultOk;
        }
        if (Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::Vst::IComponentHandler::iid) ||
            Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::FUnknown::iid)) {
            *obj = static_cast<Steinberg::Vst::IComponentHandler*>(this);
            return Steinberg::kResultOk;
        }
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    Steinberg::tresult add(Event e) {
        events.push_back(e);
        return Steinberg::kResultOk;
    }
};

} // namespace ambvst::testing
