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

// The key code the editor model expects (the Windows virtual-key code) for a key the host reports;
// keys without a virtual code count by their character (only a space is used). 0 for
// every key the panel ignores.
std::uint32_t windowsKeyCode(char16_t character, std::int16_t hostKeyCode);

// The factor of the "UI Scale" parameter for its normalised value: 75, 100, 125, 150
// or 200 percent.
float uiScaleFactor(double normalized);

// The model's key code for a Windows virtual-key code: the same number for the keys the
// panel knows (Tab, Enter, Escape, Space, End, Home and the arrows), 0 for every other.
std::uint32_t modelKeyCode(std::uint32_t virtualKey);

// The size the view asks its host for at scale s (content scale times "UI Scale"): the
// panel's logical size times s, rounded, and never more than bound (the work area of the
// screen the window is on, within the largest side the view takes). A panel that would
// not fit is shrunk as a whole, keeping its aspect ratio: scale then says at which scale
// the panel is shown, s or less.
struct RequestedSize {
    int width = 0;
    int height = 0;
    float scale = 1.0f;
};
RequestedSize requestedSize(float s, int boundWidth, int boundHeight);

// One side of a view size kept between lowest x lowScale and highest x highScale pixels
// (rounded) and never beyond maximum. The lower limit is capped at maximum as well: at
// large scales it would otherwise ask for a size the view refuses.
int constrainedSide(int side, int lowest, int highest, float lowScale, float highScale, int maximum);

// When a press of the left button is the second half of a double click. Windows decides
// this for its windows with its default settings: the second press comes within 500 ms
// of the first and at most 2 pixels away from it in either direction (a 4 x 4 box
// centred on the first press); a double click ends the pair, so a third press starts
// a new one. Window systems that leave the decision to the application (X11) use this
// rule, so that a double click means the same everywhere.
class DoubleClickRule {
public:
    static constexpr std::uint32_t interval = 500;  // ms
    static constexpr int distance = 2;               // pixels

    // A press at time (ms on the window system's clock, which may wrap around) and
    // position; true when it completes a double click.
    bool press(std::uint32_t time, int x, int y);
    // Forgets the last press, for example when the window goes away.
    void reset() { pending_ = false; }

private:
    bool pending_ = false;
    std::uint32_t time_ = 0;
    int x_ = 0;
    int y_ = 0;
};

// The pointer shape over the panel. The model asks for no shape of its own, so the
// panel shows the arrow everywhere, as the Windows view's window class does; a
// platform view sets it explicitly rather than inheriting whatever the host's window
// shows.
enum class PointerShape { arrow };

} // namespace ambvst
