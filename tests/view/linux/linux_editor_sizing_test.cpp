#include "x_test_host.h"

#include "norvik/dsp/extras.h"

#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

#include <X11/Xatom.h>

#include <cstring>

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

} // namespace
} // namespace ambvst::testing
