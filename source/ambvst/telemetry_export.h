#pragma once

#include "norvik/dsp/telemetry.h"

#include "pluginterfaces/base/fplatform.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

// Module export for tools that load the plug-in without a user interface: copies the newest
// metering record of an edit controller created by this module's factory, given as the host
// holds it. False when either pointer is absent, when the object is no controller of ours,
// or when the record was being written at that moment (try again later; never blocks).
// Any thread, while the controller is alive.
extern "C" SMTG_EXPORT_SYMBOL bool NorvikReadTelemetry(Steinberg::Vst::IEditController* controller,
                                                      norvik::Telemetry* out);
