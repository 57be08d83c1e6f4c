#pragma once

#include "public.sdk/source/vst/vstparameters.h"

#include <cstdint>

namespace ambvst {

// Host parameter of one of the 55 extras (EQ bands, dither and metering choices, UI scale,
// oversampling, EQ channel), described by its row of the extras table.
class ExtraParameter : public Steinberg::Vst::Parameter {
public:
    explicit ExtraParameter(std::uint32_t index);

    // Labels for the enumerated extras ("TPDF", "20 bit target", "125%", "4x", "Mid", ...),
    // the plain value with two decimals for the others.
    void toString(Steinberg::Vst::ParamValue valueNormalized, Steinberg::Vst::String128 string) const override;
    // A label of a stepped extra, in any case ("TPDF", "125%", "2x" is the step that shows
    // 2x), otherwise one number in plain units, clamped to the range; for a stepped extra
    // the number is the step, a whole number ("UI Scale" 2 is 125%, 2.5 is refused). The
    // rules are in parameter_text.h.
    // False, value untouched, for anything else.
    bool fromString(const Steinberg::Vst::TChar* string, Steinberg::Vst::ParamValue& valueNormalized) const override;
    Steinberg::Vst::ParamValue toPlain(Steinberg::Vst::ParamValue valueNormalized) const override;
    Steinberg::Vst::ParamValue toNormalized(Steinberg::Vst::ParamValue plainValue) const override;

    OBJ_METHODS(ExtraParameter, Steinberg::Vst::Parameter)

private:
    std::uint32_t index;  // extra index, 0 to 54
};

} // namespace ambvst
