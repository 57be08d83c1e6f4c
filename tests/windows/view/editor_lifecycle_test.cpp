#include "editor_host.h"

#include "windows_test_support.h"

#include <filesystem>

// The shared test support brings the canvas contract along; this program draws
// through the editor only.
namespace norvik::testing {
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CanvasContract);
}

namespace ambvst::testing {
namespace {

using namespace Steinberg;

using EditorLifecycle = EditorHost;

TEST_F(EditorLifecycle, OffersTheViewOnlyForWindowHandles) {
    ASSERT_TRUE(view);
    EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeHWND), kResultTrue);
    for (FIDString other : {kPlatformTypeX11EmbedWindowID, kPlatformTypeNSView, kPlatformTypeHIView, "hwnd", ""}) {
        EXPECT_EQ(view->isPlatformTypeSupported(other), kResultFalse) << other;
    }
    EXPECT_EQ(view->isPlatformTypeSupported(nullptr), kResultFalse);
    EXPECT_EQ(controller->createView("other"), nullptr);
    EXPECT_EQ(controller->createView(nullptr), nullptr);

    IPlugViewContentScaleSupport* scaling = nullptr;
    EXPECT_EQ(view->queryInterface(IPlugViewContentScaleSupport::iid, reinterpret_cast<void**>(&scaling)), kResultOk);
    ASSERT_NE(scaling, nullptr);
    scaling->release();
    EXPECT_EQ(view->canResize(), kResultTrue);
}

TEST_F(EditorLifecycle, AttachRefusesWhatItCannotUse) {
    EXPECT_EQ(view->attached(host, kPlatformTypeNSView), kResultFalse);
    EXPECT_EQ(view->attached(host, nullptr), kResultFalse);
    EXPECT_EQ(view->attached(nullptr, kPlatformTypeHWND), kResultFalse);
    EXPECT_EQ(FindWindowExW(host, nullptr, L"NorvikQuenmarLimiterEditor", nullptr), nullptr);

    ASSERT_EQ(attach(), kResultOk);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(view->attached(host, kPlatformTypeHWND), kResultFalse) << "already attached";
    wchar_t title[64]{};
    GetWindowTextW(child, title, 64);
    EXPECT_STREQ(title, L"NORVIK QUENMAR MASTERING LIMITER");
    RECT client{};
    GetClientRect(child, &client);
    EXPECT_EQ(client.right, 1600);
    EXPECT_EQ(client.bottom, 800);
    EXPECT_TRUE(editor().hasArtwork()) << "the test program carries the six images";
}

TEST_F(EditorLifecycle, CanBeAttachedAgainAfterRemoval) {
    ASSERT_EQ(attach(), kResultOk);
    const HWND first = child;
    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_FALSE(IsWindow(first));
    EXPECT_EQ(view->removed(), kResultOk) << "a second removal changes nothing";

    ASSERT_EQ(attach(), kResultOk);
    ASSERT_NE(child, nullptr);
    const POINT centre = controlCentre(0);
    send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(centre.x, centre.y));
    send(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(centre.x, centre.y - 40));
    send(WM_LBUTTONUP, 0, MAKELPARAM(centre.x, centre.y - 40));
    EXPECT_FALSE(handler.events.empty());
    EXPECT_EQ(handler.events.back().kind, RecordingHandler::Kind::end);
    tick();
    EXPECT_NE(editor().backing()->canvasPixels(), nullptr);
}

TEST_F(EditorLifecycle, ReleasingAnAttachedViewTakesItsWindowAway) {
    ASSERT_EQ(attach(), kResultOk);
    const HWND window = child;
    view = nullptr;
    EXPECT_FALSE(IsWindow(window));
    // The pulse stopped with the window: nothing arrives for it any more.
    Sleep(50);
    pump();
}

TEST_F(EditorLifecycle, PaintCopiesTheRenderedPanel) {
    ASSERT_EQ(attach(), kResultOk);
    tick();
    const norvik::WindowsBacking& backing = *editor().backing();
    ASSERT_NE(backing.canvasPixels(), nullptr);
    ASSERT_EQ(backing.width(), 1600);
    ASSERT_EQ(backing.height(), 800);
    EXPECT_TRUE(norvik::testing::writePng(*backing.canvasPixels(), std::filesystem::current_path() / "view_panel.png"));

    // WM_PRINTCLIENT goes the way WM_PAINT does, into a device context of ours.
    const HDC screen = GetDC(nullptr);
    const HDC dc = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = 1600;
    info.bmiHeader.biHeight = -800;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    const HGDIOBJ previous = SelectObject(dc, bitmap);
    send(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    GdiFlush();
    const auto* pixels = static_cast<const std::uint32_t*>(bits);
    int differing = 0;
    for (int y = 0; y < 800; y += 37) {
        for (int x = 0; x < 1600; x += 41) {
            if ((pixels[y * 1600 + x] | 0xFF000000u) != backing.pixel(x, y)) ++differing;
        }
    }
    EXPECT_EQ(differing, 0);
    // The panel is more than its background fill.
    int other = 0;
    for (int x = 0; x < 1600; x += 7) {
        if (backing.pixel(x, 400) != backing.pixel(0, 400)) ++other;
    }
    EXPECT_GT(other, 10);
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
}

} // namespace
} // namespace ambvst::testing
