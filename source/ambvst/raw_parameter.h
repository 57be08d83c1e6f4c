#pragma once

#include "ambrel/parameters.h"

#include "public.sdk/source/vst/vstparameters.h"

namespace ambvst {

// Host parameter of one of the ten legacy parameters; its ID (0 to 9) says which. The host
// sees the normalised value of the legacy table; the plain value is the raw integer, in dB
// for the levels (raw unit a hundredth of a dB). Every normalised value it gives out (its
// default, typed text, plain values) is ambrel::exactNormalized of a raw step, so the
// processor's legacy conversion reads it as exactly that step.
class RawParameter : public Steinberg::Vst::Parameter {
public:
    explicit RawParameter(ambrel::Parameter which);

    // The switches show words ("ON"/"OFF", "SOFT"/"HARD", "NO"/"YES"); every other
    // parameter shows its plain value with two decimals.
    void toString(Steinberg::Vst::ParamValue valueNormalized, Steinberg::Vst::String128 string) const override;
    // Accepts the switch words in any case, otherwise one number in plain units, clamped to
    // the range and rounded to the nearest raw step; the stepped parameters (IDs 5, 7, 8, 9)
    // take whole numbers only (the rules in parameter_text.h). False, with the value
    // untouched, for anything else.
    bool fromString(const Steinberg::Vst::TChar* string, Steinberg::Vst::ParamValue& valueNormalized) const override;
    Steinberg::Vst::ParamValue toPlain(Steinberg::Vst::ParamValue valueNormalized) const override;
    Steinberg::Vst::ParamValue toNormalized(Steinberg::Vst::ParamValue plainValue) const override;

    OBJ_METHODS(RawParameter, Steinberg::Vst::Parameter)

private:
    ambrel::Parameter which() const { return static_cast<ambrel::Parameter>(info.id); }
    // The raw integer of a normalised value; a value that is not finite counts as 0, as it
    // does for the extras.
    int raw(Steinberg::Vst::ParamValue valueNormalized) const;
};

} // namespace ambvst
