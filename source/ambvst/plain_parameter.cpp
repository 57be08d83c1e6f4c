#include "ambvst/plain_parameter.h"

#include "ambvst/parameter_text.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace ambvst {

using Steinberg::Vst::ParamValue;

PlainParameter::PlainParameter(std::string_view title, Steinberg::Vst::ParamID id, Steinberg::int32 stepCount,
                               ParamValue defaultValue, Steinberg::int32 flags)
    : Parameter(hostText(title).data(), id, nullptr, defaultValue, stepCount, flags) {}

void PlainParameter::toString(ParamValue valueNormalized, Steinberg::Vst::String128 string) const {
    // A value that is not finite shows as 0, as it does for the other parameters.
    const ParamValue v = std::isfinite(valueNormalized) ? valueNormalized : 0.0;
    if (info.stepCount == 1) {
        copyText(v > 0.5 ? "On" : "Off", string);
        return;
    }
    copyText(fixedDecimals(v, 4), string);
}

bool PlainParameter::fromString(const Steinberg::Vst::TChar* string, ParamValue& valueNormalized) const {
    const std::string text(trimBlanks(asciiText(string)));
    if (info.stepCount == 1) {
        if (equalIgnoringCase(text, "Off")) {
            valueNormalized = 0.0;
            return true;
        }
        if (equalIgnoringCase(text, "On")) {
            valueNormalized = 1.0;
            return true;
        }
    }
    const std::optional<double> number = readWholeNumber(text);
    // A stepped parameter takes its steps only (for Bypass 0 or 1), never what lies between.
    if (!number || (info.stepCount > 0 && !isWhole(*number * info.stepCount))) return false;
    valueNormalized = std::clamp(*number, 0.0, 1.0);
    return true;
}

} // namespace ambvst
