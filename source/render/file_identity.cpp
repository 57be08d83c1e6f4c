#include "render/file_identity.h"

#include <cstdint>
#include <optional>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace norvikrender {

namespace {

bool sameName(const std::filesystem::path& a, const std::filesystem::path& b) {
#if defined(_WIN32)
    // Windows file names ignore case.
    const std::wstring& x = a.native();
    const std::wstring& y = b.native();
    return CompareStringOrdinal(x.c_str(), static_cast<int>(x.size()), y.c_str(), static_cast<int>(y.size()), TRUE) ==
           CSTR_EQUAL;
#else
    return a == b;
#endif
}

std::filesystem::path folderOf(const std::filesystem::path& path) {
    return path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
}

} // namespace

std::optional<FileVersion> fileVersion(const std::filesystem::path& path) {
#if defined(_WIN32)
    // No access asked for: only the file's information is read. Folders need the backup flag.
    const HANDLE handle = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = GetFileInformationByHandle(handle, &information) != 0;
    CloseHandle(handle);
    if (!known)
        return std::nullopt;
    const auto high = [](DWORD upper, DWORD lower) { return std::uint64_t{upper} << 32 | lower; };
    return FileVersion{information.dwVolumeSerialNumber, high(information.nFileIndexHigh, information.nFileIndexLow),
                       high(information.nFileSizeHigh, information.nFileSizeLow),
                       static_cast<std::int64_t>(high(information.ftLastWriteTime.dwHighDateTime,
                                                      information.ftLastWriteTime.dwLowDateTime))};
#else
    struct stat status{};
    if (::stat(path.c_str(), &status) != 0)
        return std::nullopt;
    return FileVersion{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
                       static_cast<std::uint64_t>(status.st_size),
                       static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
#endif
}

bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    const auto first = fileVersion(a);
    const auto second = fileVersion(b);
    if (first || second)
        return first && second && first->sameFileAs(*second);
    if (!a.has_filename() || !b.has_filename() || !sameName(a.filename(), b.filename()))
        return false;
    const auto firstFolder = fileVersion(folderOf(a));
    const auto secondFolder = fileVersion(folderOf(b));
    return firstFolder && secondFolder && firstFolder->sameFileAs(*secondFolder);
}

} // namespace norvikrender
