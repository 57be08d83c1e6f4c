#pragma once

#include "ambvst/recording_handler.h"
#include "host/module.h"
#include "host/run_loop.h"
#include "panel_pixels.h"
#include "norvik/editor/control.h"

#include "pluginterfaces/base/smartpointer.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"

// Before Xlib, whose None and Bool macros would break GoogleTest's own names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <ostream>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace ambvst::testing {

// The host's frame around the view: its run loop (Linux::IRunLoop on a norvikhost::RunLoop,
// unless offerRunLoop is false) and the resize requests, which, when accepted, it answers
// the way hosts do: it grants a size within its own limits (smallest, largest), makes its
// windows (hostWindow and socketWindow) large enough and calls the view's onSize with
// that size. Not reference counted; it outlives the view.
class LinuxFrame final : public Steinberg::IPlugFrame, public Steinberg::Linux::IRunLoop {
public:
    bool accept = true;
    bool offerRunLoop = true;
    Steinberg::ViewRect smallest{0, 0, 1, 1};
    Steinberg::ViewRect largest{0, 0, 8192, 8192};
    std::vector<Steinberg::ViewRect> requests;
    norvikhost::RunLoop loop;
    Display* display = nullptr;
    Window hostWindow = 0;
    Window socketWindow = 0;

    Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView* view, Steinberg::ViewRect* size) override;

    Steinberg::tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler* handler,
                                                       Steinberg::Linux::FileDescriptor fd) override {
        return loop.registerEventHandler(handler, fd);
    }
    Steinberg::tresult PLUGIN_API unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override {
        return loop.unregisterEventHandler(handler);
    }
    Steinberg::tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                                Steinberg::Linux::TimerInterval milliseconds) override {
        return loop.registerTimer(handler, milliseconds);
    }
    Steinberg::tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override {
        return loop.unregisterTimer(handler);
    }

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
};

// A key event the view handed on to the host's window.
struct ForwardedKey {
    KeySym key = 0;
    bool pressed = false;
    bool operator==(const ForwardedKey&) const = default;
};

inline void PrintTo(const ForwardedKey& k, std::ostream* out) {
    *out << (k.pressed ? "press " : "release ") << XKeysymToString(k.key);
}

// A host on an X display: a visible 1700 x 900 top-level window at (0, 0) that takes key
// events, filled by the window the view embeds into (socket), which takes none, as a
// toolkit's socket widget does; the product module's controller (initialised, with a
// recording component handler) and its editor view with the frame set, not yet attached.
// SetUp loads the product bundle; a fixture that wants another bundle calls open()
// itself.
class LinuxEditorHost : public ::testing::Test {
protected:
    LinuxEditorHost();
    ~LinuxEditorHost() override;
    void SetUp() override;
    void TearDown() override;

    static std::filesystem::path productPath();
    void open(const std::filesystem::path& bundle);

    // Attaches the view to the socket window and lets it settle.
    Steinberg::tresult attach();
    // The view's window: the socket window's only child, or 0.
    Window child() const;
    // Runs the host's loop for a while: the view's events and timers.
    void pump(std::chrono::milliseconds duration);
    bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

    // The child window's pixels as the server has them.
    Pixels grab();
    // Runs the loop until the window shows expected (at most a few seconds); the last
    // grab is returned.
    Pixels settle(const Pixels& expected);
    // A known host format, 44100 Hz stereo, as the snapshots below are told.
    void setFormat();
    // Real input through XTest, at window coordinates of the view; each call lets the
    // view handle it.
    void movePointer(int x, int y);
    void button(unsigned button, bool pressed);
    void click(int x, int y);
    void key(unsigned long keysym, bool shift = false);
    // Presses and releases that the view handed on to the host's window (sent events;
    // what the server gave the host's window itself is left out), in order.
    std::vector<ForwardedKey> forwarded();
    // Only the presses of forwarded().
    std::vector<KeySym> forwardedKeys();
    // The window pixel of a logical panel point in a width x height window, where the
    // panel letterboxes.
    static std::pair<int, int> windowPoint(float lx, float ly, int width, int height);

    // The centre of the main panel's first drag control that edits id, or of its first
    // control of a kind with an option.
    std::pair<int, int> controlCentre(std::uint32_t id) const;
    std::pair<int, int> controlCentre(norvik::ControlKind kind, double option) const;
    // The index of that control in the panel's table, as editor_snapshot's --focus takes it.
    static int controlIndex(norvik::ControlKind kind, double option);
    void setValue(Steinberg::Vst::ParamID id, double v) { controller->setParamNormalized(id, v); }
    double value(Steinberg::Vst::ParamID id) { return controller->getParamNormalized(id); }
    Steinberg::ViewRect size();
    // The size of the view's window as the server has it.
    std::pair<int, int> windowSize() const;

    Display* display = nullptr;
    Window host = 0;
    Window socket = 0;
    Steinberg::Vst::HostApplication application;
    RecordingHandler handler;
    LinuxFrame frame;
    std::unique_ptr<norvikhost::Module> module;
    Steinberg::IPtr<Steinberg::Vst::IEditController> controller;
    Steinberg::IPtr<Steinberg::IPlugView> view;
};

} // namespace ambvst::testing
