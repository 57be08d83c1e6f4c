#include "render/preset_file.h"

#include "base/source/fobject.h"
#include "public.sdk/source/common/memorystream.h"
#include "public.sdk/source/vst/vstpresetfile.h"

#include <fstream>
#include <iterator>

namespace norvikrender {

using namespace Steinberg;
using namespace Steinberg::Vst;

bool loadPresetFile(const std::filesystem::path& path, const FUID& classId, IComponent& component,
                    IEditController& controller, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::error_code ec;
        error = std::filesystem::exists(path, ec) ? "cannot read the preset file" : "no such preset file";
        return false;
    }
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    IPtr<MemoryStream> stream = owned(new MemoryStream);
    stream->write(const_cast<char*>(bytes.data()), static_cast<int32>(bytes.size()), nullptr);
    stream->seek(0, IBStream::kIBSeekSet, nullptr);

    PresetFile preset(stream);
    if (!preset.readChunkList()) {
        error = "not a VST 3 preset file";
        return false;
    }
    if (preset.getClassID() != classId) {
        error = "the preset belongs to another plug-in";
        return false;
    }
    if (!preset.restoreComponentState(&component)) {
        error = "the plug-in refuses the preset's processor state";
        return false;
    }
    if (!preset.restoreComponentState(&controller) ||
        (preset.contains(kControllerState) && !preset.restoreControllerState(&controller))) {
        error = "the plug-in's controller refuses the preset";
        return false;
    }
    return true;
}

bool presetBytes(const FUID& classId, IComponent& component, IEditController& controller, std::vector<char>& bytes,
                 std::string& error) {
    IPtr<MemoryStream> stream = owned(new MemoryStream);
    if (!PresetFile::savePreset(stream, classId, &component, &controller)) {
        error = "the plug-in did not give its state";
        return false;
    }
    bytes.assign(stream->getData(), stream->getData() + stream->getSize());
    return true;
}

} // namespace norvikrender
