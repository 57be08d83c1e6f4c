#include "editor_host.h"

#include "norvik/dsp/extras.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ambvst::testing {
namespace {

using namespace Steinberg;

constexpr std::size_t uiScaleIndex = 20;

bool sameRect(const ViewRect& a, const ViewRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string text(const ViewRect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.getWidth()) + "x" +
           std::to_string(r.getHeight());
}

using EditorSizing = EditorHost;

TEST_F(EditorSizing, SizeConstraintFollowsTheContentScale) {
    struct Case {
        float scale;
        ViewRect asked;
        ViewRect expected;
    };
    const Case cases[] = {
        {1, {0, 0, 1000, 500}, {0, 0, 1200, 600}},
        {1, {0, 0, 3000, 2000}, {0, 0, 2400, 1600}},
        {1, {0, 0, 1700, 900}, {0, 0, 1700, 900}},
        {1, {10, 20, 1010, 520}, {10, 20, 1210, 620}},  // the position stays
        {1, {0, 0, -50, -50}, {0, 0, 1200, 600}},
        {4, {0, 0, 100, 100}, {0, 0, 4800, 2400}},
        {4, {0, 0, 9000, 9000}, {0, 0, 8192, 6400}},
    };
    auto& scaling = static_cast<IPlugViewContentScaleSupport&>(editor());
    for (const Case& c : cases) {
        ASSERT_EQ(scaling.setContentScaleFactor(c.scale), kResultOk);
        ASSERT_FLOAT_EQ(editor().scale(), c.scale);
        ViewRect r = c.asked;
        EXPECT_EQ(view->checkSizeConstraint(&r), kResultOk);
        EXPECT_TRUE(sameRect(r, c.expected)) << "scale " << c.scale << " " << text(c.asked) << " gave " << text(r);
    }
    EXPECT_EQ(view->checkSizeConstraint(nullptr), kInvalidArgument);
}

TEST_F(EditorSizing, RefusesSizesAndScaleFactorsOutOfRange) {
    const ViewRect initial = size();
    for (const ViewRect& wrong : {ViewRect{0, 0, 0, 800}, ViewRect{0, 0, 8193, 800}, ViewRect{0, 0, 1600, 0},
                                  ViewRect{0, 0, 1600, 8193}, ViewRect{100, 0, 50, 800}}) {
        ViewRect r = wrong;
        EXPECT_EQ(view->onSize(&r), kInvalidArgument) << text(wrong);
    }
    EXPECT_EQ(view->onSize(nullptr), kInvalidArgument);
    ViewRect largest{0, 0, 8192, 8192};
    EXPECT_EQ(view->onSize(&largest), kResultOk);
    ViewRect back = initial;
    EXPECT_EQ(view->onSize(&back), kResultOk);

    auto& scaling = static_cast<IPlugViewContentScaleSupport&>(editor());
    for (const float factor : {5.0f, 0.25f, 0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
                               std::numeric_limits<float>::infinity()}) {
        EXPECT_EQ(scaling.setContentScaleFactor(factor), kInvalidArgument) << factor;
    }
    EXPECT_TRUE(frame.requests.empty());
    EXPECT_TRUE(sameRect(size(), initial));
    EXPECT_FLOAT_EQ(editor().scale(), 1.0f);
}

TEST_F(EditorSizing, AHostThatRefusesAScaleKeepsTheOldOne) {
    ASSERT_EQ(attach(), kResultOk);
    auto& scaling = static_cast<IPlugViewContentScaleSupport&>(editor());
    frame.accept = false;
    EXPECT_EQ(scaling.setContentScaleFactor(1.125f), kResultFalse);
    ASSERT_EQ(frame.requests.size(), 1u);
    EXPECT_TRUE(sameRect(frame.requests[0], ViewRect{0, 0, 1800, 900}));
    EXPECT_FLOAT_EQ(editor().scale(), 1.0f);
    EXPECT_TRUE(sameRect(size(), ViewRect{0, 0, 1600, 800}));

    frame.accept = true;
    EXPECT_EQ(scaling.setContentScaleFactor(1.125f), kResultOk);
    EXPECT_FLOAT_EQ(editor().scale(), 1.125f);
    EXPECT_TRUE(sameRect(size(), ViewRect{0, 0, 1800, 900}));
    RECT client{};
    GetClientRect(child, &client);
    EXPECT_EQ(client.right, 1800);
    EXPECT_EQ(client.bottom, 900);

    // The host's factor now rules; the window's DPI no longer does.
    send(WM_DPICHANGED, MAKEWPARAM(192, 192), 0);
    send(0x02E3 /* WM_DPICHANGED_AFTERPARENT */, 0, 0);
    EXPECT_EQ(frame.requests.size(), 2u);
    EXPECT_FLOAT_EQ(editor().scale(), 1.125f);
}

TEST_F(EditorSizing, UiScaleAsksTheHostForTheNewSizeOnTheNextTick) {
    ASSERT_EQ(attach(), kResultOk);
    EXPECT_TRUE(frame.requests.empty()) << "96 DPI needs no resize on attach";
    setValue(norvik::extraIds[uiScaleIndex], norvik::normalized(uiScaleIndex, 0));  // 75%
    EXPECT_TRUE(frame.requests.empty()) << "nothing happens before the tick";

    frame.accept = false;
    tick();
    tick();
    ASSERT_EQ(frame.requests.size(), 2u) << "a refused resize is asked for again";
    EXPECT_TRUE(sameRect(frame.requests[1], ViewRect{0, 0, 1200, 600}));
    EXPECT_TRUE(sameRect(size(), ViewRect{0, 0, 1600, 800}));

    frame.accept = true;
    tick();
    ASSERT_EQ(frame.requests.size(), 3u);
    EXPECT_TRUE(sameRect(size(), ViewRect{0, 0, 1200, 600}));
    EXPECT_FLOAT_EQ(editor().scale(), 0.75f);
    tick();
    EXPECT_EQ(frame.requests.size(), 3u) << "once in effect, the scale is not asked for again";

    // Back to 100% from 75%.
    setValue(norvik::extraIds[uiScaleIndex], norvik::normalized(uiScaleIndex, 1));
    tick();
    EXPECT_TRUE(sameRect(size(), ViewRect{0, 0, 1600, 800}));
}

// Each click on the main panel's UI Scale selector asks for that scale times the panel's
// size, within the work area of the 1920 x 1200 test display, whatever the host granted
// before; the host here never makes its window smaller than 1400 x 750.
TEST_F(EditorSizing, AUiScaleRoundAsksForEachScaleWhateverTheHostGranted) {
    struct Step {
        int scaleStep;  // 0 to 4: 75, 100, 125, 150, 200 %
        ViewRect asked;
        ViewRect granted;
    };
    const Step round[] = {
        {2, {0, 0, 1920, 960}, {0, 0, 1920, 960}},  // 2000 x 1000 would leave the screen
        {3, {0, 0, 1920, 960}, {0, 0, 1920, 960}},
        {4, {0, 0, 1920, 960}, {0, 0, 1920, 960}},
        {0, {0, 0, 1200, 600}, {0, 0, 1400, 750}},  // the host's smallest window
        {1, {0, 0, 1600, 800}, {0, 0, 1600, 800}},  // not 1600 x 800 scaled from 1400 x 750
    };
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(host, MONITOR_DEFAULTTONEAREST), &monitor));
    ASSERT_EQ(monitor.rcWork.right - monitor.rcWork.left, 1920) << "the tests run on a 1920 x 1200 display";
    ASSERT_EQ(monitor.rcWork.bottom - monitor.rcWork.top, 1200) << "the tests run on a 1920 x 1200 display";
    frame.smallest = ViewRect{0, 0, 1400, 750};
    ASSERT_EQ(attach(), kResultOk);
    const norvik::Control& selector = *std::find_if(surface().controls.begin(), surface().controls.end(),
                                                    [](const norvik::Control& c) {
                                                        return c.kind == norvik::ControlKind::scaleCycle && c.page == 0;
                                                    });
    for (const Step& step : round) {
        const std::size_t asked = frame.requests.size();
        click(windowPoint(selector.rect.x + selector.rect.w / 2, selector.rect.y + selector.rect.h / 2));
        EXPECT_DOUBLE_EQ(value(norvik::extraIds[uiScaleIndex]), norvik::normalized(uiScaleIndex, step.scaleStep));
        tick();
        ASSERT_EQ(frame.requests.size(), asked + 1) << "step " << step.scaleStep;
        EXPECT_TRUE(sameRect(frame.requests.back(), step.asked))
            << "step " << step.scaleStep << " asked " << text(frame.requests.back());
        EXPECT_TRUE(sameRect(size(), step.granted)) << "step " << step.scaleStep << " has " << text(size());
        // A host that checks the request against the view's limits keeps it.
        ViewRect checked = step.asked;
        view->checkSizeConstraint(&checked);
        EXPECT_TRUE(sameRect(checked, step.asked)) << "step " << step.scaleStep << " checked " << text(checked);
    }
}

TEST_F(EditorSizing, ResizeShowsTheOldImageStretchedUntilItSettles) {
    ASSERT_EQ(attach(), kResultOk);
    tick();
    ASSERT_NE(editor().backing()->canvasPixels(), nullptr);
    ViewRect larger{0, 0, 2000, 1000};
    ASSERT_EQ(view->onSize(&larger), kResultOk);
    tick();
    EXPECT_EQ(editor().backing()->width(), 1600) << "no render while the resize settles";
    Sleep(200);
    tick();
    EXPECT_EQ(editor().backing()->width(), 2000);
    EXPECT_EQ(editor().backing()->height(), 1000);
}

} // namespace
} // namespace ambvst::testing
