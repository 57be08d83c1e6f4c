#include "ambvst/controller_view.h"

// On Windows the editor view (source/norvik/windows/view/) defines makeEditor. Elsewhere
// there is no platform editor: hosts get no view and show their generic parameter editor.
#ifndef _WIN32
namespace ambvst {

Steinberg::IPlugView* makeEditor(Controller*) { return nullptr; }

} // namespace ambvst
#endif
