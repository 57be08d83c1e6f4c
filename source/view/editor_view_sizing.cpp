#include "view/editor_rules.h"
#include "view/editor_view.h"

#include <algorithm>
#include <cmath>

namespace ambvst {

using namespace Steinberg;

namespace {

// Sizes at content scale 1: the smallest and the largest window the panel fills.
constexpr int smallestWidth = 1200;
constexpr int smallestHeight = 600;
constexpr int largestWidth = 2400;
constexpr int largestHeight = 1600;

constexpr float lowestScale = 0.375f;   // 75% "UI Scale" at half the usual DPI
constexpr float highestScale = 8.0f;    // 200% "UI Scale" at four times the usual DPI
constexpr float lowestHostFactor = 0.5f;
constexpr float highestHostFactor = 4.0f;

bool acceptedSide(int side) { return side >= 1 && side <= EditorView::maximumSide; }

} // namespace

tresult PLUGIN_API EditorView::onSize(ViewRect* newSize) {
    if (newSize == nullptr || !acceptedSide(newSize->getWidth()) || !acceptedSide(newSize->getHeight())) {
        return kInvalidArgument;
    }
    surface_.mouseUp();
    rect = *newSize;
    dirty_ = true;
    holdUntil_ = hasPixels() ? now() + resizeHold : 0;
    if (windowExists()) resizeWindow(rect.getWidth(), rect.getHeight());
    return kResultOk;
}

// Between the limits of the scale in effect; the lower limits follow the scale the
// panel is shown at, so that a request the work area capped is within them.
tresult PLUGIN_API EditorView::checkSizeConstraint(ViewRect* size) {
    if (size == nullptr) return kInvalidArgument;
    const int width =
        constrainedSide(size->getWidth(), smallestWidth, largestWidth, shownScale_, scale_, maximumSide);
    const int height =
        constrainedSide(size->getHeight(), smallestHeight, largestHeight, shownScale_, scale_, maximumSide);
    size->right = size->left + width;
    size->bottom = size->top + height;
    return kResultOk;
}

// The size comes from the scale alone, never from the size the host granted last: a
// host that answered a request with another size (its smallest window, say) would
// otherwise shift every later request.
tresult EditorView::resizeForScale(float s) {
    if (!std::isfinite(s) || s < lowestScale || s > highestScale) return kInvalidArgument;
    int boundWidth = maximumSide;
    int boundHeight = maximumSide;
    if (int areaWidth = 0, areaHeight = 0; workArea(areaWidth, areaHeight) && areaWidth > 0 && areaHeight > 0) {
        boundWidth = std::min(areaWidth, maximumSide);
        boundHeight = std::min(areaHeight, maximumSide);
    }
    const RequestedSize wanted = requestedSize(s, boundWidth, boundHeight);
    // The same scale on a screen where it needs the same size: nothing new to ask.
    if (s == scale_ && wanted.width == requestedWidth_ && wanted.height == requestedHeight_) return kResultOk;
    surface_.mouseUp();
    const float previousScale = scale_;
    const float previousShown = shownScale_;
    const int previousWidth = requestedWidth_;
    const int previousHeight = requestedHeight_;
    scale_ = s;
    shownScale_ = wanted.scale;
    requestedWidth_ = wanted.width;
    requestedHeight_ = wanted.height;
    ViewRect request{0, 0, wanted.width, wanted.height};
    if (plugFrame != nullptr) {
        // The host calls onSize itself when it agrees.
        if (const tresult result = plugFrame->resizeView(this, &request); result != kResultOk) {
            scale_ = previousScale;
            shownScale_ = previousShown;
            requestedWidth_ = previousWidth;
            requestedHeight_ = previousHeight;
            return result;
        }
    } else {
        onSize(&request);
    }
    return kResultOk;
}

tresult PLUGIN_API EditorView::setContentScaleFactor(ScaleFactor factor) {
    if (!std::isfinite(factor) || factor < lowestHostFactor || factor > highestHostFactor) return kInvalidArgument;
    if (const tresult result = resizeForScale(uiScale_ * factor); result != kResultOk) return result;
    hostScaled_ = true;
    dpiScale_ = factor;
    return kResultOk;
}

void EditorView::followWindowScale(float factor) {
    // Once the host gives the scale, the window system's is the host's business.
    if (hostScaled_) return;
    dpiScale_ = factor;
    resizeForScale(dpiScale_ * uiScale_);
}

} // namespace ambvst
