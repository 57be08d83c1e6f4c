#pragma once

#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <string>
#include <vector>

namespace norvikrender {

struct ParameterEntry {
    Steinberg::Vst::ParamID id = 0;
    std::string title;
    Steinberg::int32 stepCount = 0;
    double defaultNormalized = 0;
    Steinberg::int32 flags = 0;

    bool readOnly() const { return (flags & Steinberg::Vst::ParameterInfo::kIsReadOnly) != 0; }
    bool automatable() const { return (flags & Steinberg::Vst::ParameterInfo::kCanAutomate) != 0; }
};

// One parameter value the user asked for, resolved to the controller's normalised value.
struct ParameterSetting {
    Steinberg::Vst::ParamID id = 0;
    std::string title;
    double normalized = 0;
};

// The parameters an edit controller publishes, with the controller's own conversions
// between values and the texts a user sees.
class ParameterCatalog {
public:
    explicit ParameterCatalog(Steinberg::Vst::IEditController& controller);

    const std::vector<ParameterEntry>& entries() const { return list; }

    // The parameter whose title matches name (ignoring case and surrounding blanks), or
    // whose ID is name written as a decimal number; nullptr when there is none.
    const ParameterEntry* find(const std::string& name) const;
    // Up to count titles closest to name (edit distance, ignoring case), closest first.
    std::vector<std::string> nearestTitles(const std::string& name, std::size_t count) const;

    // The controller's text for a normalised value (getParamStringByValue).
    std::string text(Steinberg::Vst::ParamID id, double normalized) const;
    // The controller's reading of a text (getParamValueByString); false when it refuses.
    bool parse(Steinberg::Vst::ParamID id, const std::string& text, double& normalized) const;
    double plain(Steinberg::Vst::ParamID id, double normalized) const;
    // The controller's current normalised value (getParamNormalized).
    double current(Steinberg::Vst::ParamID id) const;

    // Resolves "NAME=VALUE". VALUE is a text the parameter shows for the value the
    // controller reads from it (any case), or a number in the parameter's own terms (the
    // step of a stepped parameter, a whole number; else the plain value, followed at most
    // by the unit the parameter prints, which the controller reads at its resolution)
    // inside its range, checked on the number as typed. A name that matches no parameter,
    // a read-only parameter, any other text, a fraction of a step and a number outside the
    // range are errors explained in error (with the nearest titles for unknown names).
    bool resolve(const std::string& assignment, ParameterSetting& setting, std::string& error) const;

    // The "--list-params" table: ID, title, default text and range of every parameter, and
    // which ones hosts do not automate.
    std::string listing() const;

private:
    std::string rangeText(const ParameterEntry& entry) const;

    Steinberg::Vst::IEditController& controller;
    std::vector<ParameterEntry> list;
};

} // namespace norvikrender
