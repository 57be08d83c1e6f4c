#include "ambvst/telemetry_source.h"

namespace ambvst {

DEF_CLASS_IID(ITelemetrySource)

} // namespace ambvst
