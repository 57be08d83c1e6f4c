#include "ambvst/extra_parameter.h"

#include "ambvst/parameter_text.h"
#include "norvik/dsp/extras.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace ambvst {
namespace {

using Steinberg::Vst::ParamValue;

// Labels are built in a buffer of this size; longer text is cut.
constexpr std::size_t labelBufferSize = 96;

// A plain step value as an index into a label list of the given length.
std::size_t step(double plainValue, std::size_t count) {
    return static_cast<std::size_t>(std::clamp(plainValue, 0.0, static_cast<double>(count - 1)));
}

std::string label(std::uint32_t index, double p) {
    char text[labelBufferSize] = {};
    switch (static_cast<int>(index)) {
    case norvik::extra::ditherAlgorithm:
        return p >= 0.5 ? "TPDF" : "Legacy filtered";
    case norvik::extra::tpdfTargetBits:
        std::snprintf(text, sizeof text, "%d bit target", 16 + 4 * static_cast<int>(step(p, 3)));
        return text;
    case norvik::extra::meteringMode:
        return p >= 0.5 ? "RMS" : "Peak";
    case norvik::extra::uiScale: {
        static constexpr int percent[] = {75, 100, 125, 150, 200};
        std::snprintf(text, sizeof text, "%d%%", percent[step(p, std::size(percent))]);
        return text;
    }
    case norvik::extra::dynamicsOversampling: {
        static constexpr int factor[] = {1, 2, 4};
        std::snprintf(text, sizeof text, "%dx", factor[step(p, std::size(factor))]);
        return text;
    }
    case norvik::extra::eqChannel: {
        static constexpr const char* channel[] = {"Stereo", "Mid", "Side"};
        return channel[step(p, std::size(channel))];
    }
    default:
        return twoDecimals(p).substr(0, labelBufferSize - 1);
    }
}

// "UI Scale" only sizes the editor: hosts keep it out of their automation lanes. It still
// persists and restores with the state.
Steinberg::int32 hostFlags(std::uint32_t index) {
    return static_cast<int>(index) == norvik::extra::uiScale ? 0 : Steinberg::Vst::ParameterInfo::kCanAutomate;
}

// Whether a number is one of a stepped extra's steps, in its plain units.
bool onStep(const norvik::ExtraSpec& spec, double number) {
    return spec.steps == 0 || isWhole((number - spec.minimum) * spec.steps / (spec.maximum - spec.minimum));
}

} // namespace

ExtraParameter::ExtraParameter(std::uint32_t index)
    : Parameter(hostText(norvik::specs()[index].name).data(), norvik::extraIds[index], nullptr,
                norvik::normalized(index, norvik::specs()[index].defaultValue), norvik::specs()[index].steps,
                hostFlags(index)),
      index(index) {}

void ExtraParameter::toString(ParamValue valueNormalized, Steinberg::Vst::String128 string) const {
    copyText(label(index, toPlain(valueNormalized)), string);
}

bool ExtraParameter::fromString(const Steinberg::Vst::TChar* string, ParamValue& valueNormalized) const {
    const std::string text(trimBlanks(asciiText(string)));
    const norvik::ExtraSpec& spec = norvik::specs()[index];
    for (std::int32_t step = 0; step <= spec.steps && spec.steps > 0; ++step) {
        const double plainValue = spec.minimum + (spec.maximum - spec.minimum) * step / spec.steps;
        if (equalIgnoringCase(text, label(index, plainValue))) {
            valueNormalized = toNormalized(plainValue);
            return true;
        }
    }
    const std::optional<double> number = readWholeNumber(text);
    if (!number || !onStep(spec, *number)) return false;
    valueNormalized = toNormalized(*number);
    return true;
}

ParamValue ExtraParameter::toPlain(ParamValue valueNormalized) const { return norvik::plain(index, valueNormalized); }

ParamValue ExtraParameter::toNormalized(ParamValue plainValue) const { return norvik::normalized(index, plainValue); }

} // namespace ambvst
