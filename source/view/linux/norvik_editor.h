#pragma once

#include "norvik/cairo/cairo_artwork.h"
#include "norvik/cairo/cairo_backing.h"
#include "view/editor_rules.h"
#include "view/editor_view.h"
#include "view/linux/embedded_window.h"
#include "view/linux/run_loop_hooks.h"

#include "pluginterfaces/base/smartpointer.h"

#include <bitset>
#include <cstdint>
#include <memory>

namespace ambvst {

// The plug-in's editor on Linux: an X11 child window inside the host's window
// (kPlatformTypeX11EmbedWindowID), drawn through the Cairo canvas into an off-screen
// store whose changed pixels are copied to the window. It has no thread of its own:
// the host's run loop (Linux::IRunLoop, asked from the frame given to setFrame) calls
// it for the X connection's events and at the repaint period, which stands in for the
// Windows pulse. The window system's scale is the desktop's "Xft.dpi" / 96.
//
// A click leaves the keyboard focus where it is (with the host's window): the view
// still gets the keys while the pointer is over it, as the server hands them to the
// window under the pointer inside the focused one, and gives every key the panel does
// not use to the host's window.
//
// Everything runs on the host's user-interface thread.
class NorvikEditor final : public EditorView {
public:
    explicit NorvikEditor(Controller* controller);
    ~NorvikEditor() override;

    // IPlugView
    Steinberg::tresult PLUGIN_API isPlatformTypeSupported(Steinberg::FIDString type) override;
    // kResultFalse unless the type is X11EmbedWindowID, the frame offers a run loop, the
    // display and the parent window can be used and the run loop takes both handlers.
    Steinberg::tresult PLUGIN_API attached(void* parent, Steinberg::FIDString type) override;
    // Unregisters from the run loop, destroys the window and closes the X connection.
    Steinberg::tresult PLUGIN_API removed() override;

    // The panel images were all found; without them the procedural panel is drawn.
    bool hasArtwork() const { return artwork_ != nullptr; }
    std::uint32_t window() const { return window_.id(); }

private:
    // EditorView
    std::uint64_t now() const override;
    bool windowExists() const override { return window_.hasWindow(); }
    bool windowVisible() const override;
    void clientSize(int& width, int& height) const override;
    void drawFrame(int width, int height) override;
    void frameDrawn(bool show) override;
    bool hasPixels() const override { return backing_->surface() != nullptr; }
    void resizeWindow(int width, int height) override;
    void invalidateWindow() override { window_.requestExpose(); }
    void focusWindow() override { window_.focus(); }
    bool pulseRunning() const override { return timerRegistered_; }
    void applyPeriod(std::uint32_t period) override;
    bool workArea(int& width, int& height) override { return window_.workArea(width, height); }

    // Run-loop calls.
    void readEvents();
    void timerFired();
    void handle(const xcb_generic_event_t& event);
    void pointerButton(const xcb_button_press_event_t& event, bool pressed);
    void key(const xcb_key_press_event_t& event, bool pressed);
    void paint(norvik::PixelRect area);
    void connectionLost();
    void leaveRunLoop();

    std::unique_ptr<norvik::CairoArtwork> artwork_;
    std::unique_ptr<norvik::CairoBacking> backing_;
    EmbeddedWindow window_;
    Steinberg::IPtr<Steinberg::Linux::IRunLoop> runLoop_;
    Steinberg::IPtr<EventHook> events_;
    Steinberg::IPtr<TimerHook> timer_;
    bool timerRegistered_ = false;
    int width_ = 0;
    int height_ = 0;
    bool mapped_ = false;
    bool obscured_ = false;
    norvik::PixelRect exposed_;
    DoubleClickRule clicks_;
    // Keys whose press the panel used, so that their release stays with it too; every
    // other release goes to the host, which saw the press.
    std::bitset<256> usedKeys_;
};

} // namespace ambvst
