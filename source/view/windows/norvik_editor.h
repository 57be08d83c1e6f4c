#pragma once

#include "norvik/windows/gdiplus_headers.h"
#include "norvik/windows/gui_pulse.h"
#include "norvik/windows/windows_artwork.h"
#include "norvik/windows/windows_backing.h"
#include "view/editor_view.h"

#include <bitset>
#include <cstdint>
#include <memory>

namespace ambvst {

// The plug-in's editor on Windows: one child window inside the host's window. Window
// messages become the shared view's input and frames (EditorView); frames are drawn
// through the GDI+ canvas into an off-screen store on the repaint pulse, and WM_PAINT
// only copies pixels from it. The window system's scale is the window's DPI / 96.
//
// A click takes the keyboard focus for the gesture and gives it back to the window that
// had it once the button is released, so that the host's keys work on. Keyboard
// messages the panel does not use, while the window has the focus, go on to the host's
// window.
//
// Everything runs on the host's user-interface thread; the pulse thread only posts
// norvik::pulseMessage.
class NorvikEditor final : public EditorView {
public:
    // Identifier of the Win32 timer used when the pulse cannot run.
    static constexpr UINT_PTR fallbackTimer = 1;

    explicit NorvikEditor(Controller* controller);
    ~NorvikEditor() override;

    // IPlugView
    Steinberg::tresult PLUGIN_API isPlatformTypeSupported(Steinberg::FIDString type) override;
    Steinberg::tresult PLUGIN_API attached(void* parent, Steinberg::FIDString type) override;
    Steinberg::tresult PLUGIN_API removed() override;

    // The window procedure of the editor's window class.
    static LRESULT CALLBACK dispatch(HWND window, UINT message, WPARAM first, LPARAM second);

    HWND window() const { return window_; }
    // The off-screen store the frames are drawn into.
    const norvik::WindowsBacking* backing() const { return backing_.get(); }
    // The panel images were all found; without them the procedural panel is drawn.
    bool hasArtwork() const { return artwork_ != nullptr; }

private:
    // EditorView
    std::uint64_t now() const override;
    bool windowExists() const override { return window_ != nullptr; }
    bool windowVisible() const override;
    void clientSize(int& width, int& height) const override;
    void drawFrame(int width, int height) override;
    void frameDrawn(bool show) override;
    bool hasPixels() const override;
    void resizeWindow(int width, int height) override;
    void invalidateWindow() override;
    void focusWindow() override;
    bool pulseRunning() const override { return pulse_.running(); }
    void applyPeriod(std::uint32_t period) override;
    bool workArea(int& width, int& height) override;

    LRESULT message(UINT message, WPARAM first, LPARAM second);
    // WM_KEYDOWN, WM_KEYUP, WM_CHAR and the system keys: the panel's, or the host's.
    LRESULT keyMessage(UINT message, WPARAM first, LPARAM second);
    LRESULT toHost(UINT message, WPARAM first, LPARAM second);
    // After a gesture: the window that had the keyboard focus before the click gets it
    // back, unless the focus has moved on meanwhile.
    void giveFocusBack();
    void paint(HDC dc, const RECT& area);
    void dpiChanged();

    HWND window_ = nullptr;
    // The host's window, from the start of attached() on: its monitor is the window's
    // before the window exists.
    HWND parent_ = nullptr;
    // Where the keyboard focus goes back to after a gesture; null when nowhere.
    HWND focusReturn_ = nullptr;
    // Virtual keys whose press the panel used: their releases stay with it too.
    std::bitset<256> usedKeys_;
    // The last key press went to the panel, and so do the characters it makes.
    bool charsUsed_ = false;
    // A key message is on its way to the host's window.
    bool forwardingKey_ = false;
    ULONG_PTR gdiplusToken_ = 0;
    std::unique_ptr<norvik::WindowsArtwork> artwork_;
    std::unique_ptr<norvik::WindowsBacking> backing_;
    norvik::GuiPulse pulse_;
};

} // namespace ambvst
