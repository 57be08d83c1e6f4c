#pragma once

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <filesystem>
#include <string>
#include <vector>

namespace norvikrender {

// Standard .vstpreset files holding a processor's state and its controller's state.

// Applies the preset at path to the component and controller (which also takes the
// component state). False with the reason in error for an unreadable file, a file that is
// no preset, a preset of another plug-in class, or a state the plug-in refuses.
bool loadPresetFile(const std::filesystem::path& path, const Steinberg::FUID& classId,
                    Steinberg::Vst::IComponent& component, Steinberg::Vst::IEditController& controller,
                    std::string& error);

// The preset bytes of the current states; false with the reason in error.
bool presetBytes(const Steinberg::FUID& classId, Steinberg::Vst::IComponent& component,
                 Steinberg::Vst::IEditController& controller, std::vector<char>& bytes, std::string& error);

} // namespace norvikrender
