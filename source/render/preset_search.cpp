#include "render/preset_search.h"

#include "render/factory_presets.h"

#include "host/shared_library.h"

#include <algorithm>
#include <cctype>
#include <iomanip>
#include <sstream>
#include <system_error>

namespace norvikrender {

namespace {

constexpr const char* presetExtension = ".vstpreset";

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool isPresetFile(const std::filesystem::directory_entry& entry) {
    std::error_code ignored;
    return entry.is_regular_file(ignored) && lowered(norvikhost::pathText(entry.path().extension())) == presetExtension;
}

} // namespace

std::vector<PresetFile> presetFiles(const std::vector<std::filesystem::path>& folders) {
    std::vector<PresetFile> result;
    std::vector<std::string> seen;
    for (const auto& folder : folders) {
        std::vector<std::filesystem::path> paths;
        std::error_code error;
        auto entries = std::filesystem::recursive_directory_iterator(
            folder, std::filesystem::directory_options::skip_permission_denied, error);
        for (auto it = entries; !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
            if (isPresetFile(*it))
                paths.push_back(it->path());
        }
        std::sort(paths.begin(), paths.end());
        for (const auto& path : paths) {
            const std::string name = norvikhost::pathText(path.stem());
            if (std::find(seen.begin(), seen.end(), lowered(name)) != seen.end())
                continue;
            seen.push_back(lowered(name));
            result.push_back({name, path});
        }
    }
    return result;
}

std::optional<PresetFile> findPreset(const std::vector<std::filesystem::path>& folders, const std::string& name) {
    std::string wanted = lowered(name);
    const std::string extension = presetExtension;
    if (wanted.size() > extension.size() && wanted.ends_with(extension))
        wanted.resize(wanted.size() - extension.size());
    for (auto& file : presetFiles(folders)) {
        if (lowered(file.name) == wanted)
            return file;
    }
    return std::nullopt;
}

std::string presetListing(const std::vector<std::filesystem::path>& folders) {
    const std::vector<PresetFile> files = presetFiles(folders);
    std::vector<bool> listed(files.size(), false);
    const auto fileOf = [&](const std::string& name) -> std::ptrdiff_t {
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (lowered(files[i].name) == lowered(name))
                return static_cast<std::ptrdiff_t>(i);
        }
        return -1;
    };

    std::ostringstream out;
    constexpr int nameWidth = 26;
    const std::string indent(nameWidth + 2, ' ');
    out << "factory presets (quenmar-render --preset NAME):\n";
    for (const auto& preset : factoryPresets()) {
        out << "  " << std::left << std::setw(nameWidth) << preset.name << preset.purpose << "\n";
        const std::ptrdiff_t index = fileOf(preset.name);
        if (index < 0) {
            out << indent << "not installed\n";
        } else {
            listed[static_cast<std::size_t>(index)] = true;
            out << indent << norvikhost::pathText(files[static_cast<std::size_t>(index)].path) << "\n";
        }
    }
    bool others = false;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (listed[i])
            continue;
        if (!others)
            out << "other presets:\n";
        others = true;
        out << "  " << std::left << std::setw(nameWidth) << files[i].name << norvikhost::pathText(files[i].path)
            << "\n";
    }
    out << "preset folders, searched in this order:\n";
    for (const auto& folder : folders)
        out << "  " << norvikhost::pathText(folder) << "\n";
    return out.str();
}

} // namespace norvikrender
