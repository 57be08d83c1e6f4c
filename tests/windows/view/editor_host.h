#pragma once

#include "ambvst/controller.h"
#include "ambvst/recording_handler.h"
#include "view/windows/norvik_editor.h"

#include "pluginterfaces/base/smartpointer.h"
#include "pluginterfaces/gui/iplugview.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace ambvst::testing {

// The host's frame around the view: records every resize the view asks for and, when
// accepting, answers it the way hosts do: it grants a size within its own limits
// (smallest, largest) and calls the view's onSize with it. Not reference counted; it
// outlives the view.
class TestFrame final : public Steinberg::IPlugFrame {
public:
    bool accept = true;
    std::vector<Steinberg::ViewRect> requests;
    Steinberg::ViewRect smallest{0, 0, 1, 1};
    Steinberg::ViewRect largest{0, 0, 8192, 8192};

    Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView* view, Steinberg::ViewRect* size) override;
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
};

// A keyboard message as the host's window received it.
struct KeyMessage {
    UINT message = 0;
    WPARAM first = 0;
    LPARAM second = 0;
    bool operator==(const KeyMessage&) const = default;
};

inline void PrintTo(const KeyMessage& m, std::ostream* out) {
    *out << "message 0x" << std::hex << m.message << " (0x" << m.first << ", 0x" << m.second << ")" << std::dec;
}

// A host with an initialised controller, a recording component handler, a visible
// top-level window that records the keyboard messages it receives, and the
// controller's editor view, not yet attached.
class EditorHost : public ::testing::Test {
protected:
    EditorHost();
    ~EditorHost() override;

    // Attaches the view to the host window and finds the view's child window.
    Steinberg::tresult attach();
    NorvikEditor& editor() { return *static_cast<NorvikEditor*>(view.get()); }
    const norvik::Surface& surface() { return editor().surface(); }

    // One frame of the editor, as the pulse asks for it.
    void tick();
    LRESULT send(UINT message, WPARAM first, LPARAM second) { return SendMessageW(child, message, first, second); }
    // Handles whatever waits in this thread's queue.
    static void pump();
    Steinberg::ViewRect size();

    // The centre of the first control that edits id, in window pixels of a 1600 x 800
    // view.
    POINT controlCentre(std::uint32_t id);
    // The centre of the first main-panel control of a kind with an option.
    POINT controlCentre(norvik::ControlKind kind, double option);
    // A press and release of the left button at p.
    void click(POINT p);
    // The window pixel of a logical panel point in the view's window, where the panel
    // letterboxes.
    POINT windowPoint(float lx, float ly);
    // The keyboard messages the host's window received since the last call.
    static std::vector<KeyMessage> hostKeys();
    // From now on the host's window hands every keyboard message it receives on to window
    // (null: to none), as a host that passes its keys to the window it embeds does.
    static void relayHostKeysTo(HWND window);
    void setValue(Steinberg::Vst::ParamID id, double v) { controller->setParamNormalized(id, v); }
    double value(Steinberg::Vst::ParamID id) { return controller->getParamNormalized(id); }

    Steinberg::Vst::HostApplication application;
    RecordingHandler handler;
    TestFrame frame;
    Steinberg::IPtr<Controller> controller;
    HWND host = nullptr;
    HWND child = nullptr;
    Steinberg::IPtr<Steinberg::IPlugView> view;
};

} // namespace ambvst::testing
