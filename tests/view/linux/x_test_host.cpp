#include "x_test_host.h"

#include "ambvst/plugin_ids.h"
#include "host/shared_library.h"
#include "norvik/editor/control_table.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <thread>

namespace ambvst::testing {

using namespace Steinberg;

namespace {

// The view's requests may fail on purpose (a window destroyed under it); the test's own
// connection must not end the program for an error as Xlib's default handler does.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

// One connection for the whole program: an X server resets when its last client leaves,
// and a test that connected during a reset would find no display.
Display* sharedDisplay() {
    static Display* const display = [] {
        XSetErrorHandler(&ignoreErrors);
        return XOpenDisplay(nullptr);
    }();
    return display;
}

} // namespace

tresult PLUGIN_API LinuxFrame::resizeView(IPlugView* view, ViewRect* size) {
    requests.push_back(*size);
    if (!accept) return kResultFalse;
    ViewRect granted{0, 0, std::clamp(size->getWidth(), smallest.getWidth(), largest.getWidth()),
                     std::clamp(size->getHeight(), smallest.getHeight(), largest.getHeight())};
    if (display != nullptr && hostWindow != 0) {
        for (const Window window : {hostWindow, socketWindow}) {
            XResizeWindow(display, window, static_cast<unsigned>(granted.getWidth() + 100),
                          static_cast<unsigned>(granted.getHeight() + 100));
        }
    }
    return view->onSize(&granted);
}

tresult PLUGIN_API LinuxFrame::queryInterface(const TUID iid, void** obj) {
    if (FUnknownPrivate::iidEqual(iid, IPlugFrame::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
        *obj = static_cast<IPlugFrame*>(this);
        return kResultOk;
    }
    if (offerRunLoop && FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid)) {
        *obj = static_cast<Linux::IRunLoop*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

LinuxEditorHost::LinuxEditorHost() : display(sharedDisplay()) {}

LinuxEditorHost::~LinuxEditorHost() = default;

std::filesystem::path LinuxEditorHost::productPath() {
    return norvikhost::executablePath().parent_path() / NORVIK_PRODUCT_PATH;
}

void LinuxEditorHost::SetUp() { open(productPath()); }

void LinuxEditorHost::open(const std::filesystem::path& bundle) {
    ASSERT_NE(display, nullptr) << "no X display";
    std::string error;
    module = norvikhost::Module::load(bundle, error);
    ASSERT_TRUE(module) << error;
    controller = module->create<Vst::IEditController>(controllerId());
    ASSERT_TRUE(controller);
    ASSERT_EQ(controller->initialize(&application), kResultOk);
    controller->setComponentHandler(&handler);

    host = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1700, 900, 0, 0, 0);
    XSelectInput(display, host, KeyPressMask | KeyReleaseMask);
    socket = XCreateSimpleWindow(display, host, 0, 0, 1700, 900, 0, 0, 0);
    XMapWindow(display, socket);
    XMapWindow(display, host);
    XSync(display, False);
    frame.display = display;
    frame.hostWindow = host;
    frame.socketWindow = socket;
    // The pointer starts outside the view's place, so that nothing shows hovered.
    XTestFakeMotionEvent(display, -1, 1690, 890, CurrentTime);
    XSync(display, False);

    view = owned(controller->createView(Vst::ViewType::kEditor));
    ASSERT_TRUE(view);
    view->setFrame(&frame);
}

void LinuxEditorHost::TearDown() {
    view = nullptr;  // the editor detaches itself when released while attached
    if (host != 0) XDestroyWindow(display, host);
    host = socket = 0;
    frame.hostWindow = frame.socketWindow = 0;
    if (display != nullptr) XSync(display, False);
    if (controller) controller->terminate();
    controller = nullptr;
    module.reset();  // every object of the module is gone first
}

tresult LinuxEditorHost::attach() {
    const tresult result = view->attached(reinterpret_cast<void*>(static_cast<std::uintptr_t>(socket)),
                                          kPlatformTypeX11EmbedWindowID);
    pump(std::chrono::milliseconds(60));
    return result;
}

Window LinuxEditorHost::child() const {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, socket, &root, &parent, &children, &count) == 0) return 0;
    const Window first = count > 0 ? children[0] : 0;
    if (children != nullptr) XFree(children);
    return first;
}

void LinuxEditorHost::pump(std::chrono::milliseconds duration) {
    XSync(display, False);
    const auto end = std::chrono::steady_clock::now() + duration;
    do {
        frame.loop.pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (std::chrono::steady_clock::now() < end);
}

bool LinuxEditorHost::pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        pump(std::chrono::milliseconds(10));
    }
    return true;
}

Pixels LinuxEditorHost::grab() {
    Pixels p;
    const Window window = child();
    XWindowAttributes attributes{};
    if (window == 0 || XGetWindowAttributes(display, window, &attributes) == 0) return p;
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) return p;
    p.width = attributes.width;
    p.height = attributes.height;
    p.values.resize(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height));
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            p.values[static_cast<std::size_t>(y) * p.width + x] =
                static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFFu;
        }
    }
    XDestroyImage(image);
    return p;
}

Pixels LinuxEditorHost::settle(const Pixels& expected) {
    Pixels shown;
    pumpUntil(
        [&] {
            shown = grab();
            return differing(shown, expected) == 0;
        },
        std::chrono::seconds(3));
    return shown;
}

void LinuxEditorHost::setFormat() {
    setValue(formatRate, 44100.0 / 384000.0);
    setValue(formatChannels, 1.0);
}

void LinuxEditorHost::movePointer(int x, int y) {
    // The host window sits at the root's origin, the view at the host window's.
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    pump(std::chrono::milliseconds(20));
}

void LinuxEditorHost::button(unsigned which, bool pressed) {
    XTestFakeButtonEvent(display, which, pressed ? True : False, CurrentTime);
    pump(std::chrono::milliseconds(20));
}

void LinuxEditorHost::click(int x, int y) {
    movePointer(x, y);
    button(1, true);
    button(1, false);
}

void LinuxEditorHost::key(unsigned long keysym, bool shift) {
    const KeyCode shiftKey = XKeysymToKeycode(display, XK_Shift_L);
    const KeyCode code = XKeysymToKeycode(display, keysym);
    if (shift) XTestFakeKeyEvent(display, shiftKey, True, CurrentTime);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    if (shift) XTestFakeKeyEvent(display, shiftKey, False, CurrentTime);
    pump(std::chrono::milliseconds(30));
}

std::vector<ForwardedKey> LinuxEditorHost::forwarded() {
    XSync(display, False);
    std::vector<ForwardedKey> keys;
    XEvent event;
    // Only the host's window takes key events on this connection; the ones the view sent
    // name the socket, to which they were sent.
    while (XCheckMaskEvent(display, KeyPressMask | KeyReleaseMask, &event)) {
        if (event.xkey.send_event) keys.push_back({XLookupKeysym(&event.xkey, 0), event.type == KeyPress});
    }
    return keys;
}

std::vector<KeySym> LinuxEditorHost::forwardedKeys() {
    std::vector<KeySym> presses;
    for (const ForwardedKey& k : forwarded()) {
        if (k.pressed) presses.push_back(k.key);
    }
    return presses;
}

std::pair<int, int> LinuxEditorHost::windowPoint(float lx, float ly, int width, int height) {
    const float s = std::min(width / 1600.0f, height / 800.0f);
    return {static_cast<int>((width - 1600.0f * s) / 2 + lx * s), static_cast<int>((height - 800.0f * s) / 2 + ly * s)};
}

int LinuxEditorHost::controlIndex(norvik::ControlKind kind, double option) {
    std::vector<norvik::Control> controls;
    norvik::appendPanelControls(controls);
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (controls[i].kind == kind && controls[i].option == option && controls[i].page == 0) {
            return static_cast<int>(i);
        }
    }
    ADD_FAILURE() << "no such control";
    return -1;
}

std::pair<int, int> LinuxEditorHost::controlCentre(std::uint32_t id) const {
    std::vector<norvik::Control> controls;
    norvik::appendPanelControls(controls);
    for (const norvik::Control& c : controls) {
        if (static_cast<std::uint32_t>(c.id) == id && c.page == 0 && c.kind == norvik::ControlKind::drag) {
            return {static_cast<int>(c.rect.x + c.rect.w / 2), static_cast<int>(c.rect.y + c.rect.h / 2)};
        }
    }
    ADD_FAILURE() << "no control edits " << id;
    return {};
}

std::pair<int, int> LinuxEditorHost::controlCentre(norvik::ControlKind kind, double option) const {
    std::vector<norvik::Control> controls;
    norvik::appendPanelControls(controls);
    for (const norvik::Control& c : controls) {
        if (c.kind == kind && c.option == option && c.page == 0) {
            return {static_cast<int>(c.rect.x + c.rect.w / 2), static_cast<int>(c.rect.y + c.rect.h / 2)};
        }
    }
    ADD_FAILURE() << "no such control";
    return {};
}

ViewRect LinuxEditorHost::size() {
    ViewRect r;
    view->getSize(&r);
    return r;
}

std::pair<int, int> LinuxEditorHost::windowSize() const {
    XWindowAttributes attributes{};
    const Window window = child();
    if (window == 0 || XGetWindowAttributes(display, window, &attributes) == 0) return {0, 0};
    return {attributes.width, attributes.height};
}

} // namespace ambvst::testing
