#include "editor_host.h"

#include "ambvst/plugin_ids.h"
#include "host/module.h"
#include "host/shared_library.h"
#include "norvik/editor/control_table.h"
#include "windows_test_support.h"

#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

namespace ambvst::testing {
namespace {

using namespace Steinberg;

std::filesystem::path productPath() {
    return norvikhost::executablePath().parent_path() / NORVIK_PRODUCT_PATH;
}

// The editor as a host meets it: the product module loaded from its bundle, the
// controller made by its factory, the view asked from the controller.
class ModuleEditor : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        module = norvikhost::Module::load(productPath(), error);
        ASSERT_TRUE(module) << error;
        controller = module->create<Vst::IEditController>(controllerId());
        ASSERT_TRUE(controller);
        ASSERT_EQ(controller->initialize(&application), kResultOk);
        controller->setComponentHandler(&handler);
        host = CreateWindowExW(0, L"STATIC", L"module view test host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0,
                               1700, 900, nullptr, nullptr, nullptr, nullptr);
        ShowWindow(host, SW_SHOWNOACTIVATE);
    }

    void TearDown() override {
        view = nullptr;
        if (host) DestroyWindow(host);
        if (controller) controller->terminate();
        controller = nullptr;
        module.reset();  // every object of the module is gone first
    }

    Vst::HostApplication application;
    RecordingHandler handler;
    TestFrame frame;
    std::unique_ptr<norvikhost::Module> module;
    IPtr<Vst::IEditController> controller;
    IPtr<IPlugView> view;
    HWND host = nullptr;
};

TEST_F(ModuleEditor, OpensEditsAndCloses) {
    view = owned(controller->createView(Vst::ViewType::kEditor));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeHWND), kResultTrue);
    EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultFalse);
    view->setFrame(&frame);
    ASSERT_EQ(view->attached(host, kPlatformTypeHWND), kResultOk);
    const HWND child = FindWindowExW(host, nullptr, L"NorvikQuenmarLimiterEditor", nullptr);
    ASSERT_NE(child, nullptr);
    SendMessageW(child, norvik::pulseMessage, 0, 0);

    // The threshold fader, where the panel's control table puts it.
    std::vector<norvik::Control> controls;
    norvik::appendPanelControls(controls);
    const auto threshold = std::find_if(controls.begin(), controls.end(), [](const norvik::Control& c) {
        return c.id == 0 && c.page == 0 && c.kind == norvik::ControlKind::drag;
    });
    ASSERT_NE(threshold, controls.end());
    const norvik::Rect fader = threshold->rect;
    const int x = static_cast<int>(fader.x + fader.w / 2);
    const int y = static_cast<int>(fader.y + fader.h / 2);
    const double before = controller->getParamNormalized(0);
    SendMessageW(child, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageW(child, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y - 50));
    SendMessageW(child, WM_LBUTTONUP, 0, MAKELPARAM(x, y - 50));
    ASSERT_GE(handler.events.size(), 6u);
    EXPECT_EQ(handler.events[0], (RecordingHandler::Event{RecordingHandler::Kind::begin, 0, 0}));
    EXPECT_EQ(handler.events[1], (RecordingHandler::Event{RecordingHandler::Kind::begin, 1, 0}));
    EXPECT_EQ(handler.events.back(), (RecordingHandler::Event{RecordingHandler::Kind::end, 1, 0}));
    EXPECT_GT(controller->getParamNormalized(0), before);

    ViewRect small{0, 0, 1000, 500};
    EXPECT_EQ(view->checkSizeConstraint(&small), kResultOk);
    EXPECT_EQ(small.getWidth(), 1200);
    EXPECT_EQ(small.getHeight(), 600);

    FUnknownPtr<IPlugViewContentScaleSupport> scaling(view);
    ASSERT_TRUE(scaling);
    EXPECT_EQ(scaling->setContentScaleFactor(1.125f), kResultOk);
    ASSERT_EQ(frame.requests.size(), 1u);
    EXPECT_EQ(frame.requests[0].getWidth(), 1800);
    EXPECT_EQ(frame.requests[0].getHeight(), 900);

    // The panel as the module draws it, with the images from its own resources.
    SendMessageW(child, norvik::pulseMessage, 0, 0);
    Sleep(200);  // past the resize hold
    SendMessageW(child, norvik::pulseMessage, 0, 0);
    const HDC screen = GetDC(nullptr);
    const HDC dc = CreateCompatibleDC(screen);
    const HBITMAP bitmap = CreateCompatibleBitmap(screen, 1800, 900);
    const HGDIOBJ previous = SelectObject(dc, bitmap);
    SendMessageW(child, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    {
        Gdiplus::Bitmap image(bitmap, nullptr);
        const std::vector<std::byte> png = norvik::testing::encodePng(image);
        EXPECT_FALSE(png.empty());
        const std::filesystem::path file = std::filesystem::current_path() / "view_module_panel.png";
        if (FILE* f = _wfopen(file.wstring().c_str(), L"wb")) {
            fwrite(png.data(), 1, png.size(), f);
            fclose(f);
        }
    }
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);

    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_FALSE(IsWindow(child));
}

TEST_F(ModuleEditor, OffersNoOtherView) {
    EXPECT_EQ(controller->createView("other"), nullptr);
    EXPECT_EQ(controller->createView(nullptr), nullptr);
}

} // namespace
} // namespace ambvst::testing
