#include "view/editor_view.h"

#include "ambvst/controller.h"

namespace ambvst {

using namespace Steinberg;

EditorView::EditorView(Controller* controller) : controller_(controller) {
    controller_->addRef();
    ViewRect initial{0, 0, logicalWidth, logicalHeight};
    setRect(initial);

    surface_.onBeginEdit = [this](std::uint32_t id) { controller_->beginEdit(id); };
    surface_.onValue = [this](std::uint32_t id, double v) {
        controller_->setParamNormalized(id, v);
        controller_->performEdit(id, v);
    };
    surface_.onEndEdit = [this](std::uint32_t id) { controller_->endEdit(id); };
    surface_.onSnapshot = [this](std::int32_t action) {
        if (action == norvik::Surface::snapshotCopy) {
            controller_->copySnapshot();
        } else {
            controller_->changeSnapshot(action);
        }
        synchronize();
    };
    // The model's first values come from the platform view's constructor, which calls
    // synchronize() once its clock exists.
}

EditorView::~EditorView() { controller_->release(); }

void EditorView::windowAttached() {
    dirty_ = true;
    lastTick_ = now();
}

void EditorView::windowDetached() {
    surface_.mouseUp();
    holdUntil_ = 0;
    usedHostKeys_.reset();
}

} // namespace ambvst
