#pragma once

#include "norvik/dsp/telemetry.h"

#include "pluginterfaces/base/funknown.h"

namespace ambvst {

// Private interface of our edit controller, found through queryInterface. Code that is
// handed some host object (the telemetry export) asks for it instead of casting, so a
// foreign controller answers "no interface" and is never mistaken for ours.
class ITelemetrySource : public Steinberg::FUnknown {
public:
    // Copies the newest metering record to out. False, out untouched, when no consistent
    // record could be copied at that moment; never blocks. Any thread.
    virtual Steinberg::TBool PLUGIN_API readTelemetry(norvik::Telemetry* out) = 0;

    static const Steinberg::FUID iid;
};

DECLARE_CLASS_IID(ITelemetrySource, 0x88AA4ECD, 0xF7E608BC, 0x9CD452B6, 0x9D0368FF)

} // namespace ambvst
