#pragma once

#include "norvik/editor/canvas.h"

#include <string>

namespace norvik {

// Look of a raised button on the overlay pages.
enum class ButtonState {
    normal,    // clickable, not selected
    lit,       // showing an active choice; its label sits one unit higher
    disabled,  // drawn only, nothing behind it reacts
};

// A raised button over r: drop shadow, body, top highlight, bottom shade, label.
void drawRaisedButton(Canvas& canvas, Rect r, ButtonState state, const std::string& label);

// A sunken read-out field over r with its text centred.
void drawValueField(Canvas& canvas, Rect r, const std::string& text);

// The panel both overlay pages share: drop shadow, body, top highlight, title and
// the CLOSE button (the rectangle of the pages' close controls).
void drawOverlayFrame(Canvas& canvas, const std::string& title);

} // namespace norvik
