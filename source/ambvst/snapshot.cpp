#include "ambvst/snapshot.h"

#include "ambvst/plugin_ids.h"
#include "norvik/dsp/extras.h"

namespace ambvst {

Steinberg::Vst::ParamID snapshotParamId(int position) {
    if (position < snapshotBypassPosition) return static_cast<Steinberg::Vst::ParamID>(position);
    if (position == snapshotBypassPosition) return bypassId;
    return norvik::extraIds[static_cast<std::size_t>(position - snapshotFirstExtraPosition)];
}

} // namespace ambvst
