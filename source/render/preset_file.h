#pragma once

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace norvikrender {

// Standard .vstpreset files holding a processor's state and its controller's state.

// Larger files are refused before they are read: a preset holds a few kilobytes of state.
constexpr std::uintmax_t maxPresetFileBytes = 64u << 20;

// What a host restores from a preset: the class it belongs to and its two state chunks,
// as views into the file's bytes.
struct PresetChunks {
    Steinberg::FUID classId;
    std::span<const unsigned char> componentState;
    std::optional<std::span<const unsigned char>> controllerState;
};

// Reads the preset container from the file's bytes. Every offset and size is checked
// against the bytes before anything is read through it: the header ("VST3", version 1, a
// class ID of 32 hexadecimal digits, the chunk list's offset), the chunk list ("List", a
// count, entries of ID, offset and size) and every chunk lie inside the file, the list
// last (nothing follows it); chunks start after the header, do not overlap each other or
// the chunk list, and no ID appears twice. What a chunk holds is the plug-in's to read
// (bytes after a state inside its chunk are left to it).
// A processor state ("Comp") is required; the controller state ("Cont") is optional and
// other chunks (meta information, program data) are checked and ignored. False with the
// reason in error, leaving chunks alone.
bool readPresetChunks(std::span<const unsigned char> bytes, PresetChunks& chunks, std::string& error);

// The bytes of the file at path (at most maxPresetFileBytes); false with the reason in error.
bool readPresetFile(const std::filesystem::path& path, std::vector<unsigned char>& bytes, std::string& error);

// Applies a preset read by readPresetChunks: the processor state to the component and to
// the controller, then the controller state when there is one. False with the reason in
// error for a preset of another plug-in class or a state the plug-in refuses.
bool applyPreset(const PresetChunks& chunks, const Steinberg::FUID& classId, Steinberg::Vst::IComponent& component,
                 Steinberg::Vst::IEditController& controller, std::string& error);

// The preset bytes of the current states; false with the reason in error.
bool presetBytes(const Steinberg::FUID& classId, Steinberg::Vst::IComponent& component,
                 Steinberg::Vst::IEditController& controller, std::vector<char>& bytes, std::string& error);

} // namespace norvikrender
