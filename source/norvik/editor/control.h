#pragma once

#include "norvik/editor/canvas.h"

#include <cstdint>

namespace norvik {

// What a click on a control does. Only `drag` controls follow the pointer and the
// wheel; the arrow, Home and End keys step a `drag` control and click every other kind.
enum class ControlKind {
    drag,         // vertical drag of a continuous parameter
    toggle,       // flips a 0/1 parameter
    choice,       // sets the parameter to `option`
    recall,       // recalls snapshot slot `option`
    copy,         // copies the current snapshot slot to the other one
    pageSwitch,   // opens page `option`
    scaleCycle,   // five-position selector
    bankCycle,    // EQ channel Stereo -> Mid -> Side
    factorCycle,  // oversampling factor within what the sample rate allows
};

// One interactive region of the panel.
struct Control {
    Rect rect;            // hit rectangle, logical units
    std::int32_t id = 0;  // parameter ID, or a negative number naming a command control
    ControlKind kind = ControlKind::drag;
    double option = 0.0;  // value of a choice, slot of a recall, page of a pageSwitch
    std::int32_t page = 0;
    const char* hint = "";  // one-line help text, UTF-8
};

} // namespace norvik
