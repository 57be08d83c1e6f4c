// Identifiers of the data exchange interfaces.
#include "pluginterfaces/vst/ivstdataexchange.h"

namespace Steinberg {
namespace Vst {

DEF_CLASS_IID (IDataExchangeHandler)
DEF_CLASS_IID (IDataExchangeReceiver)

} // namespace Vst
} // namespace Steinberg
