#include "ambvst/raw_parameter.h"

#include "ambvst/parameter_text.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace ambvst {
namespace {

using Legacy = ambrel::Parameter;
using Steinberg::Vst::ParamValue;

// Levels are stored in hundredths of a dB and shown and typed in dB.
double plainScale(Legacy p) {
    switch (p) {
    case Legacy::threshold:
    case Legacy::secondThreshold:
    case Legacy::inputLeft:
    case Legacy::inputRight:
    case Legacy::outputCeiling:
        return 100.0;
    default:
        return 1.0;
    }
}

// The two words of a switch: the first for raw 0, the second for any other raw value.
struct SwitchWords {
    const char* zero;
    const char* other;
};

const SwitchWords* switchWords(Legacy p) {
    static constexpr SwitchWords gang{"OFF", "ON"};
    static constexpr SwitchWords hardSoft{"HARD", "SOFT"};
    static constexpr SwitchWords dither{"YES", "NO"};  // raw 0 means the dither is on
    switch (p) {
    case Legacy::inputGang: return &gang;
    case Legacy::hardSoft: return &hardSoft;
    case Legacy::dither: return &dither;
    default: return nullptr;
    }
}

// How hosts list a parameter. The two switches whose words say more than on and off are
// lists, so hosts show "HARD"/"SOFT" and "YES"/"NO" instead of a switch that would be lit for
// SOFT and for NO (dither off). "Second threshold" and "Legacy selector" are carried in the
// state but change no sound, so they stay out of the hosts' automation lanes; they still
// persist and restore like every other parameter.
Steinberg::int32 hostFlags(Legacy p) {
    using Info = Steinberg::Vst::ParameterInfo;
    switch (p) {
    case Legacy::secondThreshold:
    case Legacy::legacySelector:
        return 0;
    case Legacy::hardSoft:
    case Legacy::dither:
        return Info::kCanAutomate | Info::kIsList;
    default:
        return Info::kCanAutomate;
    }
}

} // namespace

RawParameter::RawParameter(ambrel::Parameter which)
    : Parameter(hostText(ambrel::parameterTitle(which)).data(), static_cast<Steinberg::Vst::ParamID>(which), nullptr,
                ambrel::exactNormalized(which, ambrel::parameterInfo()[ambrel::index(which)].defaultValue),
                ambrel::parameterStepCount(which), hostFlags(which)) {}

int RawParameter::raw(ParamValue valueNormalized) const {
    return ambrel::fromNormalized(which(), std::isfinite(valueNormalized) ? valueNormalized : 0.0);
}

void RawParameter::toString(ParamValue valueNormalized, Steinberg::Vst::String128 string) const {
    const int r = raw(valueNormalized);
    if (const SwitchWords* words = switchWords(which())) {
        copyText(r != 0 ? words->other : words->zero, string);
        return;
    }
    copyText(twoDecimals(r / plainScale(which())), string);
}

bool RawParameter::fromString(const Steinberg::Vst::TChar* string, ParamValue& valueNormalized) const {
    const std::string text(trimBlanks(asciiText(string)));
    if (const SwitchWords* words = switchWords(which())) {
        if (equalIgnoringCase(text, words->zero)) {
            valueNormalized = 0.0;
            return true;
        }
        if (equalIgnoringCase(text, words->other)) {
            valueNormalized = 1.0;
            return true;
        }
    }
    const std::optional<double> number = readWholeNumber(text);
    // A stepped parameter's number is its raw step, and only whole steps are steps.
    if (!number || (info.stepCount > 0 && !isWhole(*number))) return false;
    valueNormalized = toNormalized(*number);
    return true;
}

ParamValue RawParameter::toPlain(ParamValue valueNormalized) const {
    return raw(valueNormalized) / plainScale(which());
}

ParamValue RawParameter::toNormalized(ParamValue plainValue) const {
    const ambrel::ParameterInfo& row = ambrel::parameterInfo()[ambrel::index(which())];
    // Clamped before rounding so that no value is too large for an int; a value that is not
    // finite counts as the default, as it does for the extras.
    double scaled = std::isfinite(plainValue) ? plainValue * plainScale(which()) : row.defaultValue;
    scaled = std::clamp(scaled, static_cast<double>(row.minimum), static_cast<double>(row.maximum));
    // The nearest raw step, as a value that the processor's legacy conversion reads as that
    // step (typed text, a host's plain value and everything built on them land on it).
    return ambrel::exactNormalized(which(), static_cast<int>(std::round(scaled)));
}

} // namespace ambvst
