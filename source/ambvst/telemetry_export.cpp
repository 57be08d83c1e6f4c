#include "ambvst/telemetry_export.h"

#include "ambvst/telemetry_source.h"

#include "base/source/fobject.h"

extern "C" SMTG_EXPORT_SYMBOL bool NorvikReadTelemetry(Steinberg::Vst::IEditController* controller,
                                                      norvik::Telemetry* out) {
    if (controller == nullptr || out == nullptr) return false;
    // Our controllers answer their private interface; any other object does not, so it is
    // never read as one of ours.
    Steinberg::FUnknownPtr<ambvst::ITelemetrySource> source(controller);
    return source && source->readTelemetry(out);
}
