#include "view/linux/norvik_editor.h"

#include "ambvst/controller_view.h"
#include "norvik/cairo/cairo_canvas.h"
#include "view/linux/bundle_resources.h"
#include "view/linux/x_resources.h"

#include <chrono>
#include <cstring>

namespace ambvst {

using namespace Steinberg;

namespace {

constexpr char windowTitle[] = "NORVIK QUENMAR MASTERING LIMITER";
constexpr double standardDpi = 96.0;

} // namespace

IPlugView* makeEditor(Controller* controller) {
    if (controller == nullptr) return nullptr;
    return new NorvikEditor(controller);
}

NorvikEditor::NorvikEditor(Controller* controller) : EditorView(controller) {
    artwork_ = std::make_unique<norvik::CairoArtwork>(bundleResourceFolder());
    // A partial set would mix artwork with empty places; the procedural panel, which
    // needs no images, is drawn instead.
    if (!artwork_->complete()) artwork_.reset();
    backing_ = std::make_unique<norvik::CairoBacking>();
    synchronize();
}

NorvikEditor::~NorvikEditor() { removed(); }

tresult PLUGIN_API NorvikEditor::isPlatformTypeSupported(FIDString type) {
    return type != nullptr && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0 ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API NorvikEditor::attached(void* parent, FIDString type) {
    if (parent == nullptr || isPlatformTypeSupported(type) != kResultTrue || window_.connected()) return kResultFalse;
    // Without the host's run loop nothing would ever read the window's events.
    FUnknownPtr<Linux::IRunLoop> loop(plugFrame);
    if (!loop) return kResultFalse;
    // The parent is an X window ID passed as a pointer-sized integer.
    const auto parentWindow = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(parent));
    if (!window_.connect(parentWindow)) return kResultFalse;

    followWindowScale(static_cast<float>(xftDpi(window_.resourceDatabase()).value_or(standardDpi) / standardDpi));
    if (!window_.create(rect.getWidth(), rect.getHeight(), windowTitle)) {
        window_.close();
        return kResultFalse;
    }
    width_ = rect.getWidth();
    height_ = rect.getHeight();
    mapped_ = true;
    obscured_ = false;

    runLoop_ = loop;
    events_ = owned(new EventHook([this] { readEvents(); }));
    timer_ = owned(new TimerHook([this] { timerFired(); }));
    if (runLoop_->registerEventHandler(events_, window_.fileDescriptor()) != kResultOk) {
        events_->detach();
        events_ = nullptr;
        leaveRunLoop();
        window_.close();
        return kResultFalse;
    }
    setPeriod(fastPeriod);
    if (!timerRegistered_) {
        leaveRunLoop();
        window_.close();
        return kResultFalse;
    }
    systemWindow = parent;
    windowAttached();
    return kResultOk;
}

tresult PLUGIN_API NorvikEditor::removed() {
    windowDetached();
    leaveRunLoop();
    window_.close();
    clicks_.reset();
    usedKeys_.reset();
    exposed_ = {};
    mapped_ = false;
    systemWindow = nullptr;
    return kResultOk;
}

void NorvikEditor::leaveRunLoop() {
    if (runLoop_) {
        if (events_) runLoop_->unregisterEventHandler(events_);
        if (timerRegistered_) runLoop_->unregisterTimer(timer_);
    }
    if (events_) events_->detach();
    if (timer_) timer_->detach();
    events_ = nullptr;
    timer_ = nullptr;
    timerRegistered_ = false;
    runLoop_ = nullptr;
}

void NorvikEditor::applyPeriod(std::uint32_t period) {
    if (!runLoop_ || !timer_) return;
    // A run-loop timer has a fixed interval: a new period is a new registration.
    if (timerRegistered_) runLoop_->unregisterTimer(timer_);
    timerRegistered_ = runLoop_->registerTimer(timer_, period) == kResultOk;
}

std::uint64_t NorvikEditor::now() const {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

bool NorvikEditor::windowVisible() const { return window_.hasWindow() && mapped_ && !obscured_; }

void NorvikEditor::clientSize(int& width, int& height) const {
    width = width_;
    height = height_;
}

void NorvikEditor::drawFrame(int width, int height) {
    norvik::CairoCanvas canvas(width, height, artwork_.get(), backing_.get());
    surface().draw(canvas, width, height);
}

void NorvikEditor::frameDrawn(bool show) {
    if (show && backing_->dirtyValid()) {
        const cairo_region_t* region = backing_->dirtyRegion();
        for (int i = 0, n = cairo_region_num_rectangles(region); i < n; ++i) {
            cairo_rectangle_int_t r;
            cairo_region_get_rectangle(region, i, &r);
            window_.show(backing_->surface(), norvik::PixelRect{r.x, r.y, r.x + r.width, r.y + r.height});
        }
        window_.flush();
    }
    backing_->clearDirty();
}

void NorvikEditor::resizeWindow(int width, int height) {
    width_ = width;
    height_ = height;
    window_.resize(width, height);
    window_.requestExpose();
}

void NorvikEditor::paint(norvik::PixelRect area) {
    if (!window_.hasWindow()) return;
    if (preparePaint() == PaintMode::stretch) {
        // While a resize settles, the last image is shown stretched.
        window_.showStretched(backing_->surface(), width_, height_);
    } else {
        window_.show(backing_->surface(), area);
    }
    window_.flush();
}

} // namespace ambvst
