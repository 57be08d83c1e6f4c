#include "view/linux/embedded_window.h"

#include "view/editor_rules.h"
#include "view/linux/screen_area.h"

#include <xcb/randr.h>
#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace ambvst {

namespace {

constexpr std::uint16_t leftPointerGlyph = 68;  // XC_left_ptr of the cursor font
constexpr std::size_t putImageHeader = 24;      // bytes of a PutImage request before its data
constexpr std::size_t requestChunk = 4u << 20;  // bytes; larger uploads go in several requests

// A reply that frees itself.
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
Reply<T> reply(T* r) {
    return Reply<T>(r, &std::free);
}

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
    const auto r = reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// The visual of id on screen with its depth, if it is TrueColor with 8-bit red, green
// and blue channels at the places of Cairo's ARGB32 pixels.
bool usableVisual(const xcb_screen_t* screen, xcb_visualid_t id, std::uint8_t& depth) {
    for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem != 0; xcb_depth_next(&d)) {
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem != 0; xcb_visualtype_next(&v)) {
            if (v.data->visual_id != id) continue;
            depth = d.data->depth;
            return v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR && v.data->red_mask == 0xFF0000u &&
                   v.data->green_mask == 0x00FF00u && v.data->blue_mask == 0x0000FFu &&
                   (depth == 24 || depth == 32);
        }
    }
    return false;
}

// The monitors RandR (1.5 and later) knows, empty without them.
std::vector<norvik::PixelRect> monitors(xcb_connection_t* connection, xcb_window_t root) {
    std::vector<norvik::PixelRect> found;
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(connection, &xcb_randr_id);
    if (randr == nullptr || randr->present == 0) return found;
    const auto version =
        reply(xcb_randr_query_version_reply(connection, xcb_randr_query_version(connection, 1, 5), nullptr));
    if (!version || (version->major_version == 1 && version->minor_version < 5)) return found;
    const auto list =
        reply(xcb_randr_get_monitors_reply(connection, xcb_randr_get_monitors(connection, root, 1), nullptr));
    if (!list) return found;
    for (auto m = xcb_randr_get_monitors_monitors_iterator(list.get()); m.rem != 0; xcb_randr_monitor_info_next(&m)) {
        found.push_back({m.data->x, m.data->y, m.data->x + m.data->width, m.data->y + m.data->height});
    }
    return found;
}

// A CARDINAL property of the root window: count values from index first on.
std::vector<std::uint32_t> cardinals(xcb_connection_t* connection, xcb_window_t root, const char* name,
                                     std::uint32_t first, std::uint32_t count) {
    const xcb_atom_t atom = internAtom(connection, name);
    if (atom == XCB_ATOM_NONE) return {};
    const auto r = reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, atom, XCB_ATOM_CARDINAL, first, count), nullptr));
    if (!r || r->format != 32) return {};
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(r.get()));
    return std::vector<std::uint32_t>(values, values + xcb_get_property_value_length(r.get()) / 4);
}

// The desktop's work area on its current desktop (_NET_WORKAREA holds x, y, width and
// height for each desktop), when the desktop publishes one.
std::optional<norvik::PixelRect> desktopWorkArea(xcb_connection_t* connection, xcb_window_t root) {
    const std::vector<std::uint32_t> current = cardinals(connection, root, "_NET_CURRENT_DESKTOP", 0, 1);
    const std::uint32_t desktop = current.empty() ? 0 : current[0];
    const std::vector<std::uint32_t> area = cardinals(connection, root, "_NET_WORKAREA", 4 * desktop, 4);
    if (area.size() != 4) return std::nullopt;
    const auto at = [&](std::size_t i) { return static_cast<int>(std::min<std::uint32_t>(area[i], 1u << 30)); };
    return norvik::PixelRect{at(0), at(1), at(0) + at(2), at(1) + at(3)};
}

bool thirtyTwoBitPixels(const xcb_setup_t* setup, std::uint8_t depth) {
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem != 0; xcb_format_next(&f)) {
        if (f.data->depth == depth) return f.data->bits_per_pixel == 32;
    }
    return false;
}

} // namespace

EmbeddedWindow::~EmbeddedWindow() { close(); }

bool EmbeddedWindow::connect(std::uint32_t parent) {
    close();
    connection_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection_) != 0) {
        disconnect();
        return false;
    }
    // The parent may live on any screen of the display: its root tells which.
    const auto geometry = reply(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, parent), nullptr));
    if (!geometry) {
        disconnect();
        return false;
    }
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    for (auto s = xcb_setup_roots_iterator(setup); s.rem != 0; xcb_screen_next(&s)) {
        if (s.data->root == geometry->root) screen_ = s.data;
    }
    if (screen_ == nullptr || !usableVisual(screen_, screen_->root_visual, depth_) ||
        !thirtyTwoBitPixels(setup, depth_)) {
        disconnect();
        return false;
    }
    parent_ = parent;
    swapBytes_ = (setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST) != (std::endian::native == std::endian::big);
    largestRequest_ = std::min<std::size_t>(std::size_t{xcb_get_maximum_request_length(connection_)} * 4, requestChunk);
    keySymbols_ = xcb_key_symbols_alloc(connection_);
    // The keyboard map is fetched on first use; fetch it now rather than on the first key.
    if (keySymbols_ != nullptr) xcb_key_symbols_get_keysym(keySymbols_, setup->min_keycode, 0);
    return true;
}

std::string EmbeddedWindow::resourceDatabase() {
    if (connection_ == nullptr) return {};
    const auto r = reply(xcb_get_property_reply(
        connection_,
        xcb_get_property(connection_, 0, screen_->root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0, 1u << 16),
        nullptr));
    if (!r || r->format != 8) return {};
    return std::string(static_cast<const char*>(xcb_get_property_value(r.get())),
                       static_cast<std::size_t>(xcb_get_property_value_length(r.get())));
}

bool EmbeddedWindow::create(int width, int height, const char* title) {
    if (connection_ == nullptr || window_ != 0) return false;

    const xcb_font_t font = xcb_generate_id(connection_);
    xcb_open_font(connection_, font, 6, "cursor");
    cursor_ = xcb_generate_id(connection_);
    static_assert(static_cast<int>(PointerShape::arrow) == 0, "the only shape the panel uses");
    xcb_create_glyph_cursor(connection_, cursor_, font, font, leftPointerGlyph, leftPointerGlyph + 1, 0, 0, 0,
                            0xFFFF, 0xFFFF, 0xFFFF);
    xcb_close_font(connection_, font);

    const std::uint32_t events = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS |
                                 XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION |
                                 XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
                                 XCB_EVENT_MASK_FOCUS_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                                 XCB_EVENT_MASK_VISIBILITY_CHANGE | XCB_EVENT_MASK_LEAVE_WINDOW;
    // In the order of their mask bits.
    const std::uint32_t values[] = {XCB_BACK_PIXMAP_NONE, 0, events, screen_->default_colormap, cursor_};
    const std::uint32_t mask =
        XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK | XCB_CW_COLORMAP | XCB_CW_CURSOR;
    const xcb_window_t window = xcb_generate_id(connection_);
    const xcb_void_cookie_t created = xcb_create_window_checked(
        connection_, depth_, window, parent_, 0, 0, static_cast<std::uint16_t>(width),
        static_cast<std::uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual, mask, values);
    if (xcb_generic_error_t* error = xcb_request_check(connection_, created)) {
        std::free(error);
        return false;
    }
    window_ = window;

    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(std::strlen(title)), title);
    // XEmbed version 0, mapped: for embedders that speak the protocol.
    if (const xcb_atom_t info = internAtom(connection_, "_XEMBED_INFO"); info != XCB_ATOM_NONE) {
        const std::uint32_t embed[] = {0, 1};
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, info, info, 32, 2, embed);
    }
    gc_ = xcb_generate_id(connection_);
    const std::uint32_t noExposures = 0;
    xcb_create_gc(connection_, gc_, window_, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    xcb_map_window(connection_, window_);
    xcb_flush(connection_);
    return true;
}

void EmbeddedWindow::close() {
    if (connection_ == nullptr) return;
    if (window_ != 0 && !broken()) {
        xcb_free_gc(connection_, gc_);
        xcb_destroy_window(connection_, window_);
    }
    if (cursor_ != 0 && !broken()) xcb_free_cursor(connection_, cursor_);
    // A round trip: the server handles one connection's requests in order, so once its
    // reply is in, the window is gone for every client. The host, told that the view is
    // removed, may look at or destroy its own window at once; with only a flush the
    // destruction could still be pending behind other clients' requests.
    if (!broken()) std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    disconnect();
}

void EmbeddedWindow::disconnect() {
    if (keySymbols_ != nullptr) xcb_key_symbols_free(keySymbols_);
    keySymbols_ = nullptr;
    if (connection_ != nullptr) {
        xcb_flush(connection_);
        xcb_disconnect(connection_);
    }
    connection_ = nullptr;
    screen_ = nullptr;
    parent_ = window_ = 0;
    gc_ = cursor_ = 0;
    rows_ = {};
}

bool EmbeddedWindow::broken() const { return connection_ == nullptr || xcb_connection_has_error(connection_) != 0; }

int EmbeddedWindow::fileDescriptor() const { return connection_ != nullptr ? xcb_get_file_descriptor(connection_) : -1; }

xcb_generic_event_t* EmbeddedWindow::nextEvent(bool queuedOnly) {
    if (connection_ == nullptr) return nullptr;
    return queuedOnly ? xcb_poll_for_queued_event(connection_) : xcb_poll_for_event(connection_);
}

void EmbeddedWindow::resize(int width, int height) {
    if (window_ == 0) return;
    const std::uint32_t size[] = {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
    xcb_configure_window(connection_, window_, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
    xcb_flush(connection_);
}

bool EmbeddedWindow::workArea(int& width, int& height) {
    if (broken() || parent_ == 0) return false;
    const auto geometry = reply(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, parent_), nullptr));
    if (!geometry) return false;
    const auto centre = reply(xcb_translate_coordinates_reply(
        connection_,
        xcb_translate_coordinates(connection_, parent_, screen_->root, static_cast<std::int16_t>(geometry->width / 2),
                                  static_cast<std::int16_t>(geometry->height / 2)),
        nullptr));
    if (!centre) return false;
    const norvik::PixelRect screen{0, 0, screen_->width_in_pixels, screen_->height_in_pixels};
    const norvik::PixelRect area = monitorWorkArea(monitors(connection_, screen_->root), screen,
                                                   desktopWorkArea(connection_, screen_->root), centre->dst_x,
                                                   centre->dst_y);
    if (area.empty()) return false;
    width = area.width();
    height = area.height();
    return true;
}

void EmbeddedWindow::requestExpose() {
    if (window_ == 0) return;
    // With the background None this clears nothing; it only asks for Expose events.
    xcb_clear_area(connection_, 1, window_, 0, 0, 0, 0);
    xcb_flush(connection_);
}

void EmbeddedWindow::focus() {
    if (window_ == 0) return;
    xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_PARENT, window_, XCB_CURRENT_TIME);
    xcb_flush(connection_);
}

std::uint32_t EmbeddedWindow::keysym(std::uint8_t keycode, int column) {
    return keySymbols_ != nullptr ? xcb_key_symbols_get_keysym(keySymbols_, keycode, column) : 0;
}

void EmbeddedWindow::keyboardMappingChanged(xcb_mapping_notify_event_t* event) {
    if (keySymbols_ != nullptr) xcb_refresh_keyboard_mapping(keySymbols_, event);
}

void EmbeddedWindow::forwardKey(const xcb_key_press_event_t& event) {
    if (connection_ == nullptr) return;
    // The window sits at (0, 0) of its parent, so the positions stay as they are.
    xcb_key_press_event_t forwarded = event;
    forwarded.event = parent_;
    forwarded.child = XCB_NONE;
    const std::uint32_t mask =
        (event.response_type & 0x7F) == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE;
    // Propagated: the host's embedding window itself often selects no key events (a
    // toolkit's socket widget), and the server then hands the event to the nearest
    // ancestor that does, the host's top-level window, as it would a key typed there.
    xcb_send_event(connection_, 1, parent_, mask, reinterpret_cast<const char*>(&forwarded));
    xcb_flush(connection_);
}

void EmbeddedWindow::show(cairo_surface_t* image, norvik::PixelRect r) {
    if (window_ == 0 || image == nullptr) return;
    cairo_surface_flush(image);
    const int width = cairo_image_surface_get_width(image);
    const int height = cairo_image_surface_get_height(image);
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, width);
    r.bottom = std::min(r.bottom, height);
    if (r.empty()) return;
    const int stride = cairo_image_surface_get_stride(image) / 4;
    const auto* pixels = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(image));
    putPixels(pixels + static_cast<std::ptrdiff_t>(r.top) * stride + r.left, stride, r.left, r.top, r.width(),
              r.height());
}

void EmbeddedWindow::showStretched(cairo_surface_t* image, int width, int height) {
    if (window_ == 0 || image == nullptr || width <= 0 || height <= 0) return;
    const int sourceWidth = cairo_image_surface_get_width(image);
    const int sourceHeight = cairo_image_surface_get_height(image);
    norvik::CairoSurface stretched(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    {
        norvik::CairoContext cr(cairo_create(stretched.get()));
        cairo_scale(cr.get(), static_cast<double>(width) / sourceWidth, static_cast<double>(height) / sourceHeight);
        cairo_set_source_surface(cr.get(), image, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr.get()), CAIRO_FILTER_FAST);
        cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr.get());
    }
    show(stretched.get(), norvik::PixelRect{0, 0, width, height});
}

void EmbeddedWindow::putPixels(const std::uint32_t* pixels, int stride, int x, int y, int width, int height) {
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    const int rowsPerRequest =
        static_cast<int>(std::max<std::size_t>((largestRequest_ - putImageHeader) / rowBytes, 1));
    for (int top = 0; top < height; top += rowsPerRequest) {
        const int rows = std::min(rowsPerRequest, height - top);
        rows_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(rows));
        for (int row = 0; row < rows; ++row) {
            const std::uint32_t* from = pixels + static_cast<std::ptrdiff_t>(top + row) * stride;
            std::uint32_t* to = rows_.data() + static_cast<std::ptrdiff_t>(row) * width;
            if (swapBytes_) {
                std::transform(from, from + width, to, [](std::uint32_t p) { return __builtin_bswap32(p); });
            } else {
                std::copy(from, from + width, to);
            }
        }
        xcb_put_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc_, static_cast<std::uint16_t>(width),
                      static_cast<std::uint16_t>(rows), static_cast<std::int16_t>(x),
                      static_cast<std::int16_t>(y + top), 0, depth_, static_cast<std::uint32_t>(rows_.size() * 4),
                      reinterpret_cast<const std::uint8_t*>(rows_.data()));
    }
}

void EmbeddedWindow::flush() {
    if (connection_ != nullptr) xcb_flush(connection_);
}

} // namespace ambvst
