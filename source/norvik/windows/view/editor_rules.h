#pragma once

#include <cstdint>

namespace ambvst {

// VST 3 virtual key codes the editor understands (the values are fixed by the
// plug-in interface).
enum class HostKey : std::int16_t {
    tab = 2,
    enter = 4,        // KEY_RETURN
    escape = 6,
    space = 7,
    end = 9,
    home = 10,
    left = 11,
    up = 12,
    right = 13,
    down = 14,
    keypadEnter = 19,  // KEY_ENTER
};

// The Windows virtual-key code the editor model expects for a key the host reports;
// keys without a virtual code count by their character (only a space is used). 0 for
// every key the panel ignores.
std::uint32_t windowsKeyCode(char16_t character, std::int16_t hostKeyCode);

// The factor of the "UI Scale" parameter for its normalised value: 75, 100, 125, 150
// or 200 percent.
float uiScaleFactor(double normalized);

// One side of a view size kept between lowest x s and highest x s pixels (rounded)
// and never beyond maximum. The lower limit is capped at maximum as well: at large
// scales it would otherwise ask for a size the view refuses.
int constrainedSide(int side, int lowest, int highest, float s, int maximum);

} // namespace ambvst
