#pragma once

#include "pluginterfaces/gui/iplugview.h"

namespace ambvst {

class Controller;

// The editor view for a controller, returned with one reference, or nullptr when this build
// has no editor. The controller's createView("editor") asks here; the platform editor
// provides the definition.
Steinberg::IPlugView* makeEditor(Controller* controller);

} // namespace ambvst
