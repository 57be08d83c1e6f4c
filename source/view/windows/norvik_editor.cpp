#include "view/windows/norvik_editor.h"

#include "ambvst/controller_view.h"
#include "view/windows/window_support.h"

#include <cstring>

namespace ambvst {

using namespace Steinberg;

namespace {

constexpr wchar_t windowClass[] = L"NorvikQuenmarLimiterEditor";
constexpr wchar_t windowTitle[] = L"NORVIK QUENMAR MASTERING LIMITER";

} // namespace

IPlugView* makeEditor(Controller* controller) {
    if (controller == nullptr) return nullptr;
    return new NorvikEditor(controller);
}

NorvikEditor::NorvikEditor(Controller* controller) : EditorView(controller) {
    Gdiplus::GdiplusStartupInput input;
    if (Gdiplus::GdiplusStartup(&gdiplusToken_, &input, nullptr) != Gdiplus::Ok) gdiplusToken_ = 0;
    if (gdiplusToken_ != 0) {
        artwork_ = std::make_unique<norvik::WindowsArtwork>(codeModule());
        // A partial set would mix artwork with empty places; the procedural panel,
        // which needs no images, is drawn instead.
        if (!artwork_->complete()) artwork_.reset();
    }
    backing_ = std::make_unique<norvik::WindowsBacking>();
    synchronize();
}

NorvikEditor::~NorvikEditor() {
    removed();
    // Every GDI+ object goes before GDI+ shuts down.
    backing_.reset();
    artwork_.reset();
    if (gdiplusToken_ != 0) Gdiplus::GdiplusShutdown(gdiplusToken_);
}

tresult PLUGIN_API NorvikEditor::isPlatformTypeSupported(FIDString type) {
    return type != nullptr && std::strcmp(type, kPlatformTypeHWND) == 0 ? kResultTrue : kResultFalse;
}

// Without the panel images the view still attaches and draws the procedural panel;
// only a GDI+ that did not start keeps the editor away.
tresult PLUGIN_API NorvikEditor::attached(void* parent, FIDString type) {
    if (parent == nullptr || isPlatformTypeSupported(type) != kResultTrue || window_ != nullptr ||
        gdiplusToken_ == 0) {
        return kResultFalse;
    }
    const HINSTANCE instance = codeModule();
    WNDCLASSEXW windowClassInfo{};
    windowClassInfo.cbSize = sizeof(windowClassInfo);
    windowClassInfo.style = CS_DBLCLKS;
    windowClassInfo.lpfnWndProc = &NorvikEditor::dispatch;
    windowClassInfo.hInstance = instance;
    windowClassInfo.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClassInfo.lpszClassName = windowClass;
    if (RegisterClassExW(&windowClassInfo) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        return kResultFalse;
    }

    const HWND parentWindow = static_cast<HWND>(parent);
    parent_ = parentWindow;
    followWindowScale(static_cast<float>(windowDpi(parentWindow)) / static_cast<float>(USER_DEFAULT_SCREEN_DPI));
    window_ = CreateWindowExW(0, windowClass, windowTitle, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_TABSTOP, 0,
                              0, rect.getWidth(), rect.getHeight(), parentWindow, nullptr, instance, this);
    if (window_ == nullptr) {
        parent_ = nullptr;
        UnregisterClassW(windowClass, instance);
        return kResultFalse;
    }
    systemWindow = parent;
    windowAttached();
    if (pulse_.start(window_)) {
        setPeriod(norvik::GuiPulse::defaultPeriod);
    } else {
        setPeriod(slowPeriod);
    }
    return kResultOk;
}

tresult PLUGIN_API NorvikEditor::removed() {
    windowDetached();
    pulse_.stop();
    if (window_ != nullptr) {
        const HWND window = window_;
        KillTimer(window, fallbackTimer);
        DestroyWindow(window);
        window_ = nullptr;
        // Fails harmlessly while another editor's window still uses the class.
        UnregisterClassW(windowClass, codeModule());
    }
    systemWindow = nullptr;
    parent_ = nullptr;
    focusReturn_ = nullptr;
    usedKeys_.reset();
    charsUsed_ = false;
    return kResultOk;
}

std::uint64_t NorvikEditor::now() const { return GetTickCount64(); }

bool NorvikEditor::windowVisible() const { return window_ != nullptr && IsWindowVisible(window_); }

void NorvikEditor::focusWindow() { SetFocus(window_); }

bool NorvikEditor::workArea(int& width, int& height) {
    const HWND window = window_ != nullptr ? window_ : parent_;
    if (window == nullptr) return false;
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info) == 0) return false;
    width = info.rcWork.right - info.rcWork.left;
    height = info.rcWork.bottom - info.rcWork.top;
    return true;
}

} // namespace ambvst
