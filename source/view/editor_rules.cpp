#include "view/editor_rules.h"

#include "norvik/dsp/extras.h"
#include "norvik/editor/canvas.h"
#include "norvik/editor/surface.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace ambvst {

namespace {

constexpr std::size_t uiScaleIndex = 20;
constexpr std::array<float, 5> uiScaleFactors{0.75f, 1.0f, 1.25f, 1.5f, 2.0f};

} // namespace

std::uint32_t windowsKeyCode(char16_t character, std::int16_t hostKeyCode) {
    switch (static_cast<HostKey>(hostKeyCode)) {
    case HostKey::tab: return 9;
    case HostKey::enter:
    case HostKey::keypadEnter: return 13;
    case HostKey::escape: return 27;
    case HostKey::space: return 32;
    case HostKey::end: return 35;
    case HostKey::home: return 36;
    case HostKey::left: return 37;
    case HostKey::up: return 38;
    case HostKey::right: return 39;
    case HostKey::down: return 40;
    }
    return character == u' ' ? 32 : 0;
}

float uiScaleFactor(double normalized) {
    const double step = norvik::plain(uiScaleIndex, normalized);
    const double index = std::isfinite(step) ? std::clamp(std::round(step), 0.0, 4.0) : 1.0;
    return uiScaleFactors[static_cast<std::size_t>(index)];
}

std::uint32_t modelKeyCode(std::uint32_t virtualKey) {
    switch (virtualKey) {
    case norvik::Surface::keyTab:
    case norvik::Surface::keyEnter:
    case norvik::Surface::keyEscape:
    case norvik::Surface::keySpace:
    case norvik::Surface::keyEnd:
    case norvik::Surface::keyHome:
    case norvik::Surface::keyLeft:
    case norvik::Surface::keyUp:
    case norvik::Surface::keyRight:
    case norvik::Surface::keyDown: return virtualKey;
    default: return 0;
    }
}

RequestedSize requestedSize(float s, int boundWidth, int boundHeight) {
    const double width = norvik::logicalWidth;
    const double height = norvik::logicalHeight;
    // The largest scale that fits the bound, never below one pixel on either side.
    const double fits = std::max(std::min(boundWidth / width, boundHeight / height), 1.0 / height);
    const double shown = std::min(static_cast<double>(s), fits);
    RequestedSize r;
    r.width = static_cast<int>(std::clamp(std::lround(width * shown), 1L, static_cast<long>(std::max(boundWidth, 1))));
    r.height =
        static_cast<int>(std::clamp(std::lround(height * shown), 1L, static_cast<long>(std::max(boundHeight, 1))));
    r.scale = shown < s ? static_cast<float>(shown) : s;
    return r;
}

int constrainedSide(int side, int lowest, int highest, float lowScale, float highScale, int maximum) {
    const long lower = std::min(std::lround(static_cast<double>(lowest) * lowScale), static_cast<long>(maximum));
    const long upper = std::min(std::lround(static_cast<double>(highest) * highScale), static_cast<long>(maximum));
    if (side < lower) return static_cast<int>(lower);
    return static_cast<int>(std::min(static_cast<long>(side), upper));
}

bool DoubleClickRule::press(std::uint32_t time, int x, int y) {
    // Unsigned difference: correct across a wrap of the clock.
    const bool second = pending_ && time - time_ <= interval && std::abs(x - x_) <= distance &&
                        std::abs(y - y_) <= distance;
    pending_ = !second;
    time_ = time;
    x_ = x;
    y_ = y;
    return second;
}

} // namespace ambvst
