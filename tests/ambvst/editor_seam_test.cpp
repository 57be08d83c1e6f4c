#include "controller_fixture.h"

#include "pluginterfaces/gui/iplugview.h"

namespace ambvst::testing {
namespace {

using namespace Steinberg;

using EditorSeam = ControllerTest;

// Windows builds have the editor view; elsewhere hosts get no view and show their
// generic parameter editor.
TEST_F(EditorSeam, TheEditorViewExistsOnWindowsOnly) {
    IPtr<IPlugView> view = owned(controller->createView(Vst::ViewType::kEditor));
#ifdef _WIN32
    ASSERT_TRUE(view);
    EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeHWND), kResultTrue);
    ViewRect size;
    ASSERT_EQ(view->getSize(&size), kResultOk);
    EXPECT_EQ(size.getWidth(), 1600);
    EXPECT_EQ(size.getHeight(), 800);
#else
    EXPECT_FALSE(view);
#endif
}

} // namespace
} // namespace ambvst::testing
