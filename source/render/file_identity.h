#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace norvikrender {

// Whether two paths lead to the same file, judged by the file system and not by their
// spelling: hard links, symbolic links, "./x" and (on Windows) another case all lead to
// the same file. Files that exist are compared by identity: device and inode, on Windows
// the volume serial number and file index. Two paths of which neither exists yet are the
// same when they name the same entry of the same folder (a render would create both
// there); a path that exists and one that does not are never the same.
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b);

// A file as the file system knows it: its identity (device and inode; on Windows the volume
// serial number and file index), its size and its last modification. Two versions differ
// when another file took the path, or the file was written to.
struct FileVersion {
    std::uint64_t device = 0;
    std::uint64_t index = 0;
    std::uint64_t size = 0;
    std::int64_t modified = 0; // in the system's own units (nanoseconds; on Windows 100 ns)
    bool sameFileAs(const FileVersion& other) const { return device == other.device && index == other.index; }
    bool operator==(const FileVersion&) const = default;
};

// The version of the file path leads to (through symbolic links), if it exists.
std::optional<FileVersion> fileVersion(const std::filesystem::path& path);

} // namespace norvikrender
