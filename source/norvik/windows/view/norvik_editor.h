#pragma once

#include "norvik/editor/surface.h"
#include "norvik/windows/gdiplus_headers.h"
#include "norvik/windows/gui_pulse.h"
#include "norvik/windows/windows_artwork.h"
#include "norvik/windows/windows_backing.h"

#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "public.sdk/source/common/pluginview.h"

#include <cstdint>
#include <memory>

namespace ambvst {

class Controller;

// The plug-in's editor on Windows: one child window inside the host's window. Mouse,
// wheel and keyboard input go to the editor model (norvik::Surface), whose gestures
// become parameter edits on the controller; parameter values and the newest telemetry
// flow the other way on every tick. Frames are drawn through the GDI+ canvas into an
// off-screen store on the repaint pulse, and WM_PAINT only copies pixels from it.
//
// The view follows three scale factors: the host's content scale (or, until the host
// gives one, the window's DPI), times the "UI Scale" parameter.
//
// Everything runs on the host's user-interface thread, the controller's thread too;
// the pulse thread only posts norvik::pulseMessage.
class NorvikEditor final : public Steinberg::CPluginView, public Steinberg::IPlugViewContentScaleSupport {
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
    // Identifier of the Win32 timer used when the pulse cannot run.
    static constexpr UINT_PTR fallbackTimer = 1;

    explicit NorvikEditor(Controller* controller);
    ~NorvikEditor() override;
    NorvikEditor(const NorvikEditor&) = delete;
    NorvikEditor& operator=(const NorvikEditor&) = delete;

    // IPlugView
    Steinberg::tresult PLUGIN_API isPlatformTypeSupported(Steinberg::FIDString type) override;
    Steinberg::tresult PLUGIN_API attached(void* parent, Steinberg::FIDString type) override;
    Steinberg::tresult PLUGIN_API removed() override;
    Steinberg::tresult PLUGIN_API onKeyDown(Steinberg::char16 key, Steinberg::int16 keyCode,
                                            Steinberg::int16 modifiers) override;
    Steinberg::tresult PLUGIN_API onSize(Steinberg::ViewRect* newSize) override;
    Steinberg::tresult PLUGIN_API onFocus(Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API canResize() override { return Steinberg::kResultTrue; }
    Steinberg::tresult PLUGIN_API checkSizeConstraint(Steinberg::ViewRect* rect) override;

    // IPlugViewContentScaleSupport
    Steinberg::tresult PLUGIN_API setContentScaleFactor(ScaleFactor factor) override;

    // The window procedure of the editor's window class.
    static LRESULT CALLBACK dispatch(HWND window, UINT message, WPARAM first, LPARAM second);

    // What the panel shows, for a look from outside; the view owns it.
    const norvik::Surface& surface() const { return surface_; }
    HWND window() const { return window_; }
    float scale() const { return scale_; }
    // The off-screen store the frames are drawn into.
    const norvik::WindowsBacking* backing() const { return backing_.get(); }
    // The panel images were all found; without them the procedural panel is drawn.
    bool hasArtwork() const { return artwork_ != nullptr; }

    OBJ_METHODS(NorvikEditor, Steinberg::CPluginView)
    DEFINE_INTERFACES
        DEF_INTERFACE(Steinberg::IPlugViewContentScaleSupport)
    END_DEFINE_INTERFACES(Steinberg::CPluginView)
    REFCOUNT_METHODS(Steinberg::CPluginView)

private:
    LRESULT message(UINT message, WPARAM first, LPARAM second);

    void synchronize();
    void tick();
    void timer(std::uint32_t period);
    void render(bool invalidate);
    void paint(HDC dc, const RECT& area);
    void refresh();
    void showChanged(bool shown);
    void dpiChanged();
    Steinberg::tresult resizeForScale(float s);
    void clientSize(int& width, int& height) const;

    Controller* controller_;
    HWND window_ = nullptr;
    ULONG_PTR gdiplusToken_ = 0;
    std::unique_ptr<norvik::WindowsArtwork> artwork_;
    std::unique_ptr<norvik::WindowsBacking> backing_;
    bool dirty_ = true;
    std::uint32_t timerPeriod_ = fastPeriod;
    double renderMilliseconds_ = 0.0;
    std::uint64_t holdUntil_ = 0;
    norvik::GuiPulse pulse_;
    norvik::Surface surface_;
    float scale_ = 1.0f;
    bool hostScaled_ = false;
    std::uint64_t lastTick_ = 0;
    std::uint64_t telemetryTime_ = 0;
    std::uint64_t telemetryFrames_ = 0;
    float dpiScale_ = 1.0f;
    float uiScale_ = 1.0f;
};

} // namespace ambvst
