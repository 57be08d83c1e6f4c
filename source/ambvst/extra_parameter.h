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
    // A number in plain units; labels are not read back, so for a stepped extra the number
    // is the step ("UI Scale" 2 is 125%). False, value untouched, without a finite number.
    bool fromString(const Steinberg::Vst::TChar* string, Steinberg::Vst::ParamValue& valueNormalized) const override;
    Steinberg::Vst::ParamValue toPlain(Steinberg::Vst::ParamValue valueNormalized) const override;
    Steinberg::Vst::ParamValue toNormalized(Steinberg::Vst::ParamValue plainValue) const override;

    OBJ_METHODS(ExtraParameter, Steinberg::Vst::Parameter)

private:
    std::uint32_t index;  // extra index, 0 to 54
};

} // namespace ambvst
