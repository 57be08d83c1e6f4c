#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

// The system calls behind PendingFile, one implementation per system (file_calls_posix.cpp,
// file_calls_windows.cpp). Descriptors are C runtime descriptors on every system.
namespace norvikrender::filecalls {

enum class Made { yes, exists, failed };

// Creates path exclusively for reading and writing, refusing any existing entry (a symbolic
// link included); fd is set when made.
Made createExclusively(const std::filesystem::path& path, int& fd);

// A file without a name in folder, open for reading and writing, that linkNameless() can
// name later (Linux: O_TMPFILE, named through /proc/self/fd); -1 where the system, the
// file system or a missing /proc cannot make one.
int createNameless(const std::filesystem::path& folder);

// Gives the nameless file open as fd the name path, never replacing an existing entry.
Made linkNameless(int fd, const std::filesystem::path& path);

// A second link under name to the entry existing (a symbolic link itself, not the file it
// leads to); failed where the file system has no hard links.
Made linkEntry(const std::filesystem::path& existing, const std::filesystem::path& name);

// Renames from onto to, replacing to at once where it exists.
bool replace(const std::filesystem::path& from, const std::filesystem::path& to);

// Gives the open file fd what the regular file at target (through links) has of its own:
// on POSIX systems its owner and group where this process may set them, and its mode
// (set-ID bits only where the owner or group they go with was kept); on Windows its hidden,
// system and not-indexed attributes. Nothing when target is not a regular file.
void keepAttributes(int fd, const std::filesystem::path& target);

bool closeDescriptor(int fd);

// Writes up to size bytes; how many were written, or 0 or less on an error.
long writeSome(int fd, const char* data, std::size_t size);

// The longest file name the folder's file system takes (in bytes; on Windows UTF-16 units).
std::size_t nameLimit(const std::filesystem::path& folder);

// target's folder / "." + target's file name + suffix, the file name shortened (never
// inside a character) where the whole would pass limit. suffix is ASCII.
std::filesystem::path hiddenName(const std::filesystem::path& target, const std::string& suffix, std::size_t limit);

} // namespace norvikrender::filecalls
