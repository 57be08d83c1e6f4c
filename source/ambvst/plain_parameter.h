#pragma once

#include "public.sdk/source/vst/vstparameters.h"

#include <string_view>

namespace ambvst {

// Host parameter whose plain value is its normalised value: Bypass and the read-only
// output parameters. It shows what the SDK's basic parameter shows ("On"/"Off" with one
// step, four decimals otherwise), without the process locale, and reads typed text by the
// rules of parameter_text.h: "On"/"Off" (any case) with one step, otherwise one number,
// clamped to 0..1; a stepped parameter takes only numbers that are whole steps.
class PlainParameter : public Steinberg::Vst::Parameter {
public:
    PlainParameter(std::string_view title, Steinberg::Vst::ParamID id, Steinberg::int32 stepCount,
                   Steinberg::Vst::ParamValue defaultValue, Steinberg::int32 flags);

    void toString(Steinberg::Vst::ParamValue valueNormalized, Steinberg::Vst::String128 string) const override;
    bool fromString(const Steinberg::Vst::TChar* string, Steinberg::Vst::ParamValue& valueNormalized) const override;

    OBJ_METHODS(PlainParameter, Steinberg::Vst::Parameter)
};

} // namespace ambvst
