#pragma once

#include "norvik/editor/surface.h"

#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "public.sdk/source/common/pluginview.h"

#include <bitset>
#include <cstdint>

namespace ambvst {

class Controller;

// What the plug-in's editor view does on every window system: it owns the editor model
// (norvik::Surface), routes the model's gestures to the controller as edits, copies
// parameter values and the newest telemetry into the model on every tick, and keeps the
// rules for sizing, content scale, repaint pacing, pointer and keyboard input. A platform
// view derives from it, owns the window, the canvas backend and the clock, and answers
// the few questions below about its window; it calls the input and frame functions from
// its window's events.
//
// The view follows three scale factors: the host's content scale (or, until the host
// gives one, the window system's), times the "UI Scale" parameter. Each scale asks the
// host for the panel's size at that scale, whatever the host granted before, shrunk to
// the work area of the screen the window is on; the panel letterboxes in whatever size
// the host grants.
//
// Keys belong to the host unless the panel uses them: the arrows, Home, End, Tab and
// Escape act on the panel's focus, Space and Enter only when that focus came from the
// keyboard (Tab). After a click on the panel they go on to the host, whose transport
// they usually drive.
//
// Everything runs on the host's user-interface thread, the controller's thread too.
class EditorView : public Steinberg::CPluginView, public Steinberg::IPlugViewContentScaleSupport {
public:
    static constexpr int logicalWidth = 1600;
    static constexpr int logicalHeight = 800;
    // Largest side the view accepts, in pixels.
    static constexpr int maximumSide = 8192;
    // Repaint periods in milliseconds: with the pulse, without it (or when rendering is
    // slow), and while the window is hidden.
    static constexpr std::uint32_t fastPeriod = 16;
    static constexpr std::uint32_t slowPeriod = 33;
    static constexpr std::uint32_t hiddenPeriod = 250;
    // How long the old image is stretched after a size change before rendering anew.
    static constexpr std::uint64_t resizeHold = 120;
    // Telemetry older than this no longer drives the meters.
    static constexpr std::uint64_t telemetryLifetime = 250;

    explicit EditorView(Controller* controller);
    ~EditorView() override;
    EditorView(const EditorView&) = delete;
    EditorView& operator=(const EditorView&) = delete;

    // IPlugView: the parts that mean the same on every window system.
    // kResultTrue only for keys the panel used; the host keeps the others.
    Steinberg::tresult PLUGIN_API onKeyDown(Steinberg::char16 key, Steinberg::int16 keyCode,
                                            Steinberg::int16 modifiers) override;
    // kResultTrue for the release of a key whose press the panel used, kResultFalse for
    // every other.
    Steinberg::tresult PLUGIN_API onKeyUp(Steinberg::char16 key, Steinberg::int16 keyCode,
                                          Steinberg::int16 modifiers) override;
    Steinberg::tresult PLUGIN_API onSize(Steinberg::ViewRect* newSize) override;
    Steinberg::tresult PLUGIN_API onFocus(Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API canResize() override { return Steinberg::kResultTrue; }
    Steinberg::tresult PLUGIN_API checkSizeConstraint(Steinberg::ViewRect* rect) override;

    // IPlugViewContentScaleSupport
    Steinberg::tresult PLUGIN_API setContentScaleFactor(ScaleFactor factor) override;

    // What the panel shows, for a look from outside; the view owns it.
    const norvik::Surface& surface() const { return surface_; }
    float scale() const { return scale_; }

    OBJ_METHODS(EditorView, Steinberg::CPluginView)
    DEFINE_INTERFACES
        DEF_INTERFACE(Steinberg::IPlugViewContentScaleSupport)
    END_DEFINE_INTERFACES(Steinberg::CPluginView)
    REFCOUNT_METHODS(Steinberg::CPluginView)

protected:
    // How a paint request is answered: the last image stretched over the window while a
    // resize settles, or the requested pixels copied from the off-screen store.
    enum class PaintMode { stretch, copy };

    // ---- The window system's part.
    //
    // Milliseconds on a monotonic clock.
    virtual std::uint64_t now() const = 0;
    virtual bool windowExists() const = 0;
    // The window exists and can be seen; ticks of an unseen window render nothing.
    virtual bool windowVisible() const = 0;
    virtual void clientSize(int& width, int& height) const = 0;
    // Draws one frame of the model into the off-screen store through the platform canvas.
    virtual void drawFrame(int width, int height) = 0;
    // After drawFrame: shows what the frame changed when show is true, and in any case
    // forgets the store's changed region.
    virtual void frameDrawn(bool show) = 0;
    // The off-screen store holds an image.
    virtual bool hasPixels() const = 0;
    // Gives the window its new size and asks for a complete repaint.
    virtual void resizeWindow(int width, int height) = 0;
    // Asks for a complete repaint later.
    virtual void invalidateWindow() = 0;
    virtual void focusWindow() = 0;
    // The repaint pulse at its fast period is running.
    virtual bool pulseRunning() const = 0;
    // Runs the repaint timer at this period.
    virtual void applyPeriod(std::uint32_t period) = 0;
    // The size of the work area (the screen less the desktop's panels) of the screen the
    // window, or the host's window it goes into, is on; false while neither is known.
    virtual bool workArea(int& width, int& height) = 0;

    // ---- Shared behaviour the platform part calls.
    //
    // Parameter values, host meters and telemetry into the model.
    void synchronize();
    // One frame: on the pulse or the repaint timer.
    void tick();
    void render(bool invalidate);
    // After input: the panel shows the change at once.
    void refresh();
    void setPeriod(std::uint32_t period);
    std::uint32_t period() const { return timerPeriod_; }
    // The window now exists (or has just been shown).
    void windowAttached();
    // The window goes away: open gestures end and no resize hold remains.
    void windowDetached();
    // The window was shown or hidden with its parent.
    void showChanged(bool shown);
    // The window system's scale (DPI / 96 on Windows); ignored once the host gave one.
    void followWindowScale(float factor);
    Steinberg::tresult resizeForScale(float s);
    // Decides how to answer a paint request; renders first when the model changed.
    PaintMode preparePaint();
    // A paint request that must show the current panel at once, never the stretched image.
    void dropHold() { holdUntil_ = 0; }

    // Pointer input in window pixels. pointerDown answers whether the window should
    // capture the pointer until the button is released.
    void pointerMove(float x, float y, bool fine);
    bool pointerDown(float x, float y);
    void pointerUp();
    void doubleClick(float x, float y);
    void wheel(float x, float y, float notches);
    // The pointer capture was taken away: an open drag ends.
    void captureLost();
    // A key press from the window in the model's key codes (0 for keys it does not know);
    // shift and command are the Shift and Ctrl keys. True when the panel used it.
    bool keyPressed(std::uint32_t code, bool shift, bool command);

private:
    Controller* controller_;
    bool dirty_ = true;
    std::uint32_t timerPeriod_ = fastPeriod;
    double renderMilliseconds_ = 0.0;
    std::uint64_t holdUntil_ = 0;
    norvik::Surface surface_;
    float scale_ = 1.0f;
    bool hostScaled_ = false;
    std::uint64_t lastTick_ = 0;
    std::uint64_t telemetryTime_ = 0;
    std::uint64_t telemetryFrames_ = 0;
    float dpiScale_ = 1.0f;
    float uiScale_ = 1.0f;
    // What the last size request asked for: the size, and the scale it shows the panel at
    // (below scale_ where the work area capped it; the lower size limits follow it).
    int requestedWidth_ = logicalWidth;
    int requestedHeight_ = logicalHeight;
    float shownScale_ = 1.0f;
    // The panel's focus came from Tab, so Space and Enter act on it.
    bool keyboardFocus_ = false;
    // Model key codes whose press from the host (onKeyDown) the panel used.
    std::bitset<64> usedHostKeys_;
};

} // namespace ambvst
