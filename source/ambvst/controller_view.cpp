#include "ambvst/controller_view.h"

namespace ambvst {

// No platform editor is part of the build yet, so hosts get no view and show their generic
// parameter editor. The editor's own definition of makeEditor replaces this file.
Steinberg::IPlugView* makeEditor(Controller*) { return nullptr; }

} // namespace ambvst
