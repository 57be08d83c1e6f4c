#pragma once

#include <filesystem>
#include <string>

namespace norvikrender {

// What a path the renderer would write to leads to. Symbolic links are followed: a link
// to a regular file counts as a regular file (a render replaces the link, never the file
// behind it), a link that leads to no file is `other`.
enum class FileKind { missing, regular, folder, other };

struct FileKindInfo {
    FileKind kind = FileKind::missing;
    std::string description; // "a folder", "a FIFO", "a character device", ...; empty for the others
};

// On Windows, names the system keeps for devices (NUL, CON, COM1, "nul.wav", ...) in any
// folder are `other` whether or not the device answers.
FileKindInfo fileKind(const std::filesystem::path& path);

// Whether the file name is one Windows keeps for a device: CON, PRN, AUX, NUL, COM0 to
// COM9 and LPT0 to LPT9 (with the superscript digits ¹ ² ³ too), CONIN$ and CONOUT$, in any
// case, alone or followed by an extension or trailing spaces. Asked on every system, used
// on Windows.
bool windowsDeviceName(const std::filesystem::path& fileName);

} // namespace norvikrender
