#include "editor_host.h"

#include "norvik/editor/control.h"

#include <algorithm>
#include <utility>

namespace ambvst::testing {

using namespace Steinberg;

namespace {

constexpr wchar_t hostClass[] = L"NorvikViewTestHost";

std::vector<KeyMessage>& receivedKeys() {
    static std::vector<KeyMessage> keys;
    return keys;
}

HWND& keyRelayTarget() {
    static HWND target = nullptr;
    return target;
}

LRESULT CALLBACK hostProcedure(HWND window, UINT message, WPARAM first, LPARAM second) {
    switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
        receivedKeys().push_back({message, first, second});
        if (keyRelayTarget() != nullptr) SendMessageW(keyRelayTarget(), message, first, second);
        return 0;
    default:
        return DefWindowProcW(window, message, first, second);
    }
}

HWND createHostWindow() {
    WNDCLASSEXW info{};
    info.cbSize = sizeof(info);
    info.lpfnWndProc = hostProcedure;
    info.hInstance = GetModuleHandleW(nullptr);
    info.lpszClassName = hostClass;
    RegisterClassExW(&info);  // already registered by an earlier test: fine
    const HWND window = CreateWindowExW(0, hostClass, L"view test host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0,
                                        1700, 900, nullptr, nullptr, info.hInstance, nullptr);
    ShowWindow(window, SW_SHOWNOACTIVATE);
    return window;
}

} // namespace

tresult PLUGIN_API TestFrame::resizeView(IPlugView* view, ViewRect* size) {
    requests.push_back(*size);
    if (!accept) return kResultFalse;
    ViewRect granted{0, 0, std::clamp(size->getWidth(), smallest.getWidth(), largest.getWidth()),
                     std::clamp(size->getHeight(), smallest.getHeight(), largest.getHeight())};
    return view->onSize(&granted);
}

tresult PLUGIN_API TestFrame::queryInterface(const TUID iid, void** obj) {
    if (FUnknownPrivate::iidEqual(iid, IPlugFrame::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
        *obj = static_cast<IPlugFrame*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

EditorHost::EditorHost() : controller(owned(new Controller)) {
    receivedKeys().clear();
    keyRelayTarget() = nullptr;
    EXPECT_EQ(controller->initialize(&application), kResultOk);
    controller->setComponentHandler(&handler);
    host = createHostWindow();
    view = owned(controller->createView(Vst::ViewType::kEditor));
    if (view) view->setFrame(&frame);
}

EditorHost::~EditorHost() {
    view = nullptr;  // the editor detaches itself when released while attached
    DestroyWindow(host);
    pump();
    controller->terminate();
}

tresult EditorHost::attach() {
    const tresult result = view->attached(host, kPlatformTypeHWND);
    child = FindWindowExW(host, nullptr, L"NorvikQuenmarLimiterEditor", nullptr);
    pump();
    return result;
}

void EditorHost::tick() { send(norvik::pulseMessage, 0, 0); }

void EditorHost::pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

ViewRect EditorHost::size() {
    ViewRect r;
    view->getSize(&r);
    return r;
}

POINT EditorHost::controlCentre(std::uint32_t id) {
    for (const norvik::Control& c : surface().controls) {
        if (static_cast<std::uint32_t>(c.id) == id && c.page == 0 && c.kind == norvik::ControlKind::drag) {
            return {static_cast<LONG>(c.rect.x + c.rect.w / 2), static_cast<LONG>(c.rect.y + c.rect.h / 2)};
        }
    }
    ADD_FAILURE() << "no control edits " << id;
    return {};
}

POINT EditorHost::controlCentre(norvik::ControlKind kind, double option) {
    for (const norvik::Control& c : surface().controls) {
        if (c.kind == kind && c.option == option && c.page == 0) {
            return {static_cast<LONG>(c.rect.x + c.rect.w / 2), static_cast<LONG>(c.rect.y + c.rect.h / 2)};
        }
    }
    ADD_FAILURE() << "no such control";
    return {};
}

POINT EditorHost::windowPoint(float lx, float ly) {
    RECT client{};
    GetClientRect(child, &client);
    const float width = static_cast<float>(client.right);
    const float height = static_cast<float>(client.bottom);
    const float s = std::min(width / 1600.0f, height / 800.0f);
    return {static_cast<LONG>((width - 1600.0f * s) / 2 + lx * s), static_cast<LONG>((height - 800.0f * s) / 2 + ly * s)};
}

std::vector<KeyMessage> EditorHost::hostKeys() { return std::exchange(receivedKeys(), {}); }

void EditorHost::relayHostKeysTo(HWND window) { keyRelayTarget() = window; }

void EditorHost::click(POINT p) {
    send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    send(WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
}

} // namespace ambvst::testing
