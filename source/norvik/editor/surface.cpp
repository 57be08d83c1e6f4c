#include "norvik/editor/surface.h"

#include "norvik/editor/control_table.h"

#include <algorithm>
#include <cmath>

namespace norvik {

namespace {

constexpr std::uint32_t eqChannelId = 372;
constexpr std::uint32_t tpdfTargetId = 321;
constexpr std::uint32_t firstStereoBandId = 300;
constexpr std::uint32_t lastStereoBandId = 315;
constexpr std::uint32_t midBankOffset = 40;
constexpr std::uint32_t sideBankOffset = 56;

} // namespace

Surface::Surface() {
    for (int i = 0; i < ambrel::parameterCount; ++i) {
        const auto p = static_cast<ambrel::Parameter>(i);
        legacyValues[static_cast<std::size_t>(i)] = ambrel::exactNormalized(p, ambrel::parameterInfo()[i].defaultValue);
    }
    extraValues = defaultExtras();
    controls.reserve(panelControlCapacity);
    appendPanelControls(controls);
}

LogicalPoint Surface::logical(float px, float py, int width, int height) {
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    // The floor keeps a collapsed window from dividing by zero.
    const float s = std::max(std::min(h / logicalHeight, w / logicalWidth), 0.001f);
    return LogicalPoint{(px - (w - logicalWidth * s) * 0.5f) / s, (py - (h - logicalHeight * s) * 0.5f) / s};
}

std::int32_t Surface::hit(float lx, float ly) const {
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const Control& c = controls[i];
        if (c.page != page || !c.rect.contains(lx, ly)) {
            continue;
        }
        // The first containing control decides, even when it is disabled.
        if (c.id == static_cast<std::int32_t>(eqChannelId) && !hostStereo) {
            return -1;  // bank switching needs a stereo signal
        }
        if (c.id == static_cast<std::int32_t>(tpdfTargetId) &&
            extraValues[static_cast<std::size_t>(extra::ditherAlgorithm)] < 0.5) {
            return -1;  // the TPDF targets only apply while TPDF is selected
        }
        return static_cast<std::int32_t>(i);
    }
    return -1;
}

std::uint32_t Surface::resolvedEqParameter(std::uint32_t id) const {
    if (id < firstStereoBandId || id > lastStereoBandId) {
        return id;
    }
    const double bank = std::round(plain(extra::eqChannel, extraValues[static_cast<std::size_t>(extra::eqChannel)]));
    if (bank == 1.0) return id + midBankOffset;
    if (bank == 2.0) return id + sideBankOffset;
    return id;
}

double Surface::stored(std::uint32_t id) const {
    if (id < static_cast<std::uint32_t>(ambrel::parameterCount)) {
        return legacyValues[id];
    }
    const int index = extraIndex(id);
    return index >= 0 ? extraValues[static_cast<std::size_t>(index)] : 0.0;
}

double Surface::value(std::uint32_t id) const { return stored(resolvedEqParameter(id)); }

double Surface::initial(std::uint32_t id) const {
    const std::uint32_t r = resolvedEqParameter(id);
    if (r < static_cast<std::uint32_t>(ambrel::parameterCount)) {
        // The value the controller registers as the default: one the processor reads as the
        // default raw step (the legacy value of the release default reads one step lower).
        return ambrel::exactNormalized(static_cast<ambrel::Parameter>(r), ambrel::parameterInfo()[r].defaultValue);
    }
    const int index = extraIndex(r);
    return index >= 0 ? defaultExtras()[static_cast<std::size_t>(index)] : 0.0;
}

bool Surface::validIndex(std::int32_t index) const {
    return index >= 0 && static_cast<std::size_t>(index) < controls.size();
}

bool Surface::liveAtCentre(std::int32_t index) const {
    if (!validIndex(index)) {
        return false;
    }
    const Rect& r = controls[static_cast<std::size_t>(index)].rect;
    return hit(r.x + 0.5f * r.w, r.y + 0.5f * r.h) == index;
}

} // namespace norvik
