#pragma once

#include "norvik/cairo/cairo_backing.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct _XCBKeySymbols;

namespace ambvst {

// One X11 child window inside a host's window, on an X connection of its own (xcb), so
// that nothing here depends on the host's toolkit. Every request is sent unchecked: an
// X error (for example for a window the host destroyed together with its parent) comes
// back as an event that the reader ignores, and the process-wide handlers of Xlib are
// never involved. Requests that wait for a reply are made only while opening, closing
// and when the view asks for a new size (workArea).
//
// The window shows pixels of a Cairo ARGB32 image; it uses the screen's default visual,
// which must be TrueColor of depth 24 or 32 with 32-bit pixels and 8-bit channels, as
// every current X server offers. Its background is None, so the server never clears it:
// what it shows always comes from the finished off-screen image, without flicker.
class EmbeddedWindow {
public:
    EmbeddedWindow() = default;
    ~EmbeddedWindow();
    EmbeddedWindow(const EmbeddedWindow&) = delete;
    EmbeddedWindow& operator=(const EmbeddedWindow&) = delete;

    // Connects to the display ($DISPLAY) and checks that parent exists and that its
    // screen has a usable visual. False, with nothing left open, otherwise.
    bool connect(std::uint32_t parent);
    // The root window's resource database text (RESOURCE_MANAGER), empty when none.
    std::string resourceDatabase();
    // Creates the child window at (0, 0) of the parent, width x height pixels, and maps
    // it. False when the server refused it; the connection stays open.
    bool create(int width, int height, const char* title);
    // Destroys the window (unless the server already did) and disconnects.
    void close();

    bool connected() const { return connection_ != nullptr; }
    bool hasWindow() const { return window_ != 0; }
    // The connection failed (the server went away); nothing can be sent any more.
    bool broken() const;
    xcb_window_t id() const { return window_; }
    int fileDescriptor() const;

    // The next event, or null: one read from the connection, or (queuedOnly) only
    // what an earlier read left in the queue. The caller frees it.
    xcb_generic_event_t* nextEvent(bool queuedOnly);
    // The server destroyed the window (its parent went first): forget it.
    void windowDestroyed() { window_ = 0; }

    void resize(int width, int height);
    // The size of the work area of the monitor the host's window is on (its centre; see
    // monitorWorkArea), asked anew each time, as the host's window may have moved to
    // another monitor. False without a connection or an answer.
    bool workArea(int& width, int& height);
    // Makes the server send Expose events for the whole window.
    void requestExpose();
    void focus();
    // The keysym of a key in column 0 (plain) or 1 (shifted) of the keyboard map.
    std::uint32_t keysym(std::uint8_t keycode, int column);
    void keyboardMappingChanged(xcb_mapping_notify_event_t* event);
    // Hands a key event we did not use to the host's window.
    void forwardKey(const xcb_key_press_event_t& event);

    // Copies the rectangle r of image (clipped to the image) to the same place in the
    // window.
    void show(cairo_surface_t* image, norvik::PixelRect r);
    // Shows the whole image stretched over width x height pixels of the window.
    void showStretched(cairo_surface_t* image, int width, int height);
    void flush();

private:
    void putPixels(const std::uint32_t* pixels, int stride, int x, int y, int width, int height);
    void disconnect();

    xcb_connection_t* connection_ = nullptr;
    const xcb_screen_t* screen_ = nullptr;
    xcb_window_t parent_ = 0;
    xcb_window_t window_ = 0;
    xcb_gcontext_t gc_ = 0;
    xcb_cursor_t cursor_ = 0;
    std::uint8_t depth_ = 0;
    bool swapBytes_ = false;
    std::size_t largestRequest_ = 0;  // bytes
    _XCBKeySymbols* keySymbols_ = nullptr;
    std::vector<std::uint32_t> rows_;
};

} // namespace ambvst
