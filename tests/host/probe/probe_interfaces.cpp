// Compiled into both the probe module and the tests that look into it.
#include "probe/probe_interfaces.h"

namespace norvik::probe {

DEF_CLASS_IID(IModuleState)
DEF_CLASS_IID(IReceiverState)

} // namespace norvik::probe
