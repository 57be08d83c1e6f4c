#pragma once

#include <string>
#include <vector>

namespace norvikrender {

// One factory preset: made at build time by `quenmar-render --save-preset` from its settings,
// installed with the plug-in and loaded by `quenmar-render --preset NAME`.
struct FactoryPreset {
    std::string name;    // also its file name, NAME.vstpreset
    std::string purpose; // one line: what it is for
    std::vector<std::string> settings; // "Title=value", as --set takes them
};

// The factory presets in the order of their table, presets/factory_presets.txt (the build
// generates this list from it).
const std::vector<FactoryPreset>& factoryPresets();

} // namespace norvikrender
