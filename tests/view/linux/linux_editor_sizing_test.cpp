#include "x_test_host.h"

#include "norvik/dsp/extras.h"
#include "norvik/editor/control_table.h"

#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

#include <X11/Xatom.h>

#include <cstring>
#include <string>

namespace ambvst::testing {
namespace {

using namespace Steinberg;

constexpr unsigned uiScaleIndex = 20;

bool sameRect(const ViewRect& a, const ViewRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

using LinuxEditorSizing = LinuxEditorHost;

TEST_F(LinuxEditorSizing, HostScaleResizesTheWindowAndARefusalKeepsTheOldSize) {
    setFormat();
    ASSERT_EQ(attach(), kResultOk);
    EXPECT_TRUE(frame.requests.empty()) << "96 DPI needs no resize on attach";
    ViewRect small{0, 0, 1000, 500};
    EXPECT_EQ(view->checkSizeConstraint(&small), kResultOk);
    EXPECT_TRUE(sameRect(small, ViewRect{0, 0, 1200, 600}));

    FUnknownPtr<IPlugViewContentScaleSupport> scaling(view);
    ASSERT_TRUE(scaling);
    frame.accept = false;
    EXPECT_EQ(scaling->setContentScaleFactor(1.25f), kResultFalse);
    EXPECT_TRUE(sameRect(size(), ViewRect{0, 0, 1600, 800}));

    frame.accept = true;
    EXPECT_EQ(scaling->setContentScaleFactor(1.25f), kResultOk);
    ASSERT_EQ(frame.requests.size(), 2u);
    EXPECT_TRUE(sameRect(frame.requests[1], ViewRect{0, 0, 2000, 1000}));
    EXPECT_TRUE(sameRect(size(), ViewRect{0, 0, 2000, 1000}));
    EXPECT_TRUE(pumpUntil([&] { return windowSize() == std::pair{2000, 1000}; }, std::chrono::seconds(1)));
    // At the new scale the limits grow with it.
    small = ViewRect{0, 0, 1000, 500};
    view->checkSizeConstraint(&small);
    EXPECT_TRUE(sameRect(small, ViewRect{0, 0, 1500, 750}));

    // Once the resize has settled, the panel is drawn anew at the new size.
    const Pixels expected = snapshot(2000, 1000, "--artwork '" NORVIK_RESOURCE_DIR "' --rate 44100");
    EXPECT_EQ(differing(settle(expected), expected), 0);
}

TEST_F(LinuxEditorSizing, UiScaleAsksTheHostForTheNewSizeOnATick) {
    ASSERT_EQ(attach(), kResultOk);
    setValue(norvik::extraIds[uiScaleIndex], norvik::normalized(uiScaleIndex, 3));  // 150%
    frame.accept = false;
    ASSERT_TRUE(pumpUntil([&] { return frame.requests.size() >= 2; }, std::chrono::seconds(1)))
        << "a refused resize is asked for again";
    EXPECT_TRUE(sameRect(frame.requests.back(), ViewRect{0, 0, 2400, 1200}));
    EXPECT_TRUE(sameRect(size(), ViewRect{0, 0, 1600, 800}));

    frame.accept = true;
    ASSERT_TRUE(pumpUntil([&] { return windowSize() == std::pair{2400, 1200}; }, std::chrono::seconds(1)));
    const std::size_t asked = frame.requests.size();
    pump(std::chrono::milliseconds(100));
    EXPECT_EQ(frame.requests.size(), asked) << "once in effect, the scale is not asked for again";
}

// The desktop's scale, as it publishes it in the root window's resources.
class LinuxEditorOnAScaledDesktop : public LinuxEditorHost {
protected:
    void SetUp() override {
        LinuxEditorHost::SetUp();
        const char resources[] = "Xft.antialias:\t1\nXft.dpi:\t144\n";
        XChangeProperty(display, DefaultRootWindow(display), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(resources), static_cast<int>(std::strlen(resources)));
        XSync(display, False);
    }
    void TearDown() override {
        XDeleteProperty(display, DefaultRootWindow(display), XA_RESOURCE_MANAGER);
        XSync(display, False);
        LinuxEditorHost::TearDown();
    }
};

TEST_F(LinuxEditorOnAScaledDesktop, AsksForTheScaledSizeOnAttachUnlessTheHostScales) {
    ASSERT_EQ(attach(), kResultOk);
    ASSERT_EQ(frame.requests.size(), 1u);
    EXPECT_TRUE(sameRect(frame.requests[0], ViewRect{0, 0, 2400, 1200}));
    EXPECT_EQ(windowSize(), (std::pair{2400, 1200}));

    // A host that gives its own factor overrides the desktop's, now and on the next attach.
    view->removed();
    FUnknownPtr<IPlugViewContentScaleSupport> scaling(view);
    EXPECT_EQ(scaling->setContentScaleFactor(1.0f), kResultOk);
    EXPECT_TRUE(sameRect(size(), ViewRect{0, 0, 1600, 800}));
    frame.requests.clear();
    ASSERT_EQ(attach(), kResultOk);
    EXPECT_TRUE(frame.requests.empty());
    EXPECT_EQ(windowSize(), (std::pair{1600, 800}));
}

// A desktop whose panels leave 2560 x 1100 of the 2560 x 1600 screen, and a host whose
// window is never smaller than 1400 x 750.
class LinuxEditorUnderAClampingHost : public LinuxEditorHost {
protected:
    void SetUp() override {
        LinuxEditorHost::SetUp();
        const long area[] = {0, 0, 2560, 1100};
        XChangeProperty(display, DefaultRootWindow(display), workArea, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(area), 4);
        XSync(display, False);
        frame.smallest = ViewRect{0, 0, 1400, 750};
    }
    void TearDown() override {
        XDeleteProperty(display, DefaultRootWindow(display), workArea);
        XSync(display, False);
        LinuxEditorHost::TearDown();
    }
    const Atom workArea = XInternAtom(display, "_NET_WORKAREA", False);
};

// Each click on the main panel's UI Scale selector asks for that scale times the panel's
// size, within the work area, whatever the host granted before; the panel letterboxes
// in the size granted.
TEST_F(LinuxEditorUnderAClampingHost, AUiScaleRoundAsksForEachScaleAndLetterboxesInWhatIsGranted) {
    struct Step {
        int scaleStep;  // 0 to 4: 75, 100, 125, 150, 200 %
        ViewRect asked;
        ViewRect granted;
    };
    const Step round[] = {
        {2, {0, 0, 2000, 1000}, {0, 0, 2000, 1000}},
        {3, {0, 0, 2200, 1100}, {0, 0, 2200, 1100}},  // 2400 x 1200 would leave the work area
        {4, {0, 0, 2200, 1100}, {0, 0, 2200, 1100}},
        {0, {0, 0, 1200, 600}, {0, 0, 1400, 750}},     // the host's smallest window
        {1, {0, 0, 1600, 800}, {0, 0, 1600, 800}},     // not 1600 x 800 scaled from 1400 x 750
    };
    setFormat();
    ASSERT_EQ(attach(), kResultOk);
    const norvik::Rect selector = [] {
        std::vector<norvik::Control> controls;
        norvik::appendPanelControls(controls);
        return controls[static_cast<std::size_t>(controlIndex(norvik::ControlKind::scaleCycle, 0))].rect;
    }();
    bool left = false;
    for (const Step& step : round) {
        const auto [width, height] = windowSize();
        // Clicks alternate between two places on the selector, so that two in a row at
        // one size never make a double click.
        left = !left;
        const float lx = selector.x + selector.w * (left ? 0.3f : 0.7f);
        const auto [x, y] = windowPoint(lx, selector.y + selector.h / 2, width, height);
        const std::size_t asked = frame.requests.size();
        click(x, y);
        EXPECT_DOUBLE_EQ(value(norvik::extraIds[uiScaleIndex]), norvik::normalized(uiScaleIndex, step.scaleStep));
        ASSERT_TRUE(pumpUntil([&] { return frame.requests.size() > asked; }, std::chrono::seconds(1)))
            << "step " << step.scaleStep;
        EXPECT_EQ(frame.requests.size(), asked + 1);
        EXPECT_TRUE(sameRect(frame.requests.back(), step.asked))
            << "step " << step.scaleStep << " asked " << frame.requests.back().getWidth() << "x"
            << frame.requests.back().getHeight();
        EXPECT_TRUE(sameRect(size(), step.granted));
        // A host that checks the request against the view's limits keeps it.
        ViewRect checked = step.asked;
        view->checkSizeConstraint(&checked);
        EXPECT_TRUE(sameRect(checked, step.asked)) << "step " << step.scaleStep;
        ASSERT_TRUE(pumpUntil([&] { return windowSize() == std::pair{step.granted.getWidth(), step.granted.getHeight()}; },
                              std::chrono::seconds(1)));

        if (step.granted.getWidth() * 800 != step.granted.getHeight() * 1600) {
            // Letterboxed: the panel as the snapshot draws it in that window, with the
            // selector hovered and focused by the click.
            const std::string index = std::to_string(controlIndex(norvik::ControlKind::scaleCycle, 0));
            const Pixels expected =
                snapshot(step.granted.getWidth(), step.granted.getHeight(),
                         "--artwork '" NORVIK_RESOURCE_DIR "' --rate 44100 --set 331=" +
                             std::to_string(norvik::normalized(uiScaleIndex, step.scaleStep)) + " --hover " +
                             index + " --focus " + index);
            ASSERT_EQ(expected.width, step.granted.getWidth());
            EXPECT_EQ(differing(settle(expected), expected), 0) << "step " << step.scaleStep;
        }
    }
}

} // namespace
} // namespace ambvst::testing
