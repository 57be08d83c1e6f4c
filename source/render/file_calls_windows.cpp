// PendingFile's system calls on Windows, which has no nameless files.
#include "render/file_calls.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>

namespace norvikrender::filecalls {

Made createExclusively(const std::filesystem::path& path, int& fd) {
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        return code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS ? Made::exists : Made::failed;
    }
    fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        DeleteFileW(path.c_str());
        return Made::failed;
    }
    return Made::yes;
}

int createNameless(const std::filesystem::path&) { return -1; }

Made linkNameless(int, const std::filesystem::path&) { return Made::failed; }

Made linkEntry(const std::filesystem::path& existing, const std::filesystem::path& name) {
    if (CreateHardLinkW(name.c_str(), existing.c_str(), nullptr))
        return Made::yes;
    const DWORD code = GetLastError();
    return code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS ? Made::exists : Made::failed;
}

bool replace(const std::filesystem::path& from, const std::filesystem::path& to) {
    return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

void keepAttributes(int fd, const std::filesystem::path& target) {
    constexpr DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    const DWORD old = GetFileAttributesW(target.c_str());
    if (old == INVALID_FILE_ATTRIBUTES || (old & FILE_ATTRIBUTE_DIRECTORY) || !(old & kept))
        return;
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    FILE_BASIC_INFO basic{};
    if (!GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic))
        return;
    // Times left at zero stay as they are.
    basic.CreationTime.QuadPart = basic.LastAccessTime.QuadPart = basic.LastWriteTime.QuadPart =
        basic.ChangeTime.QuadPart = 0;
    basic.FileAttributes = (basic.FileAttributes & ~FILE_ATTRIBUTE_NORMAL) | (old & kept);
    SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic);
}

bool closeDescriptor(int fd) { return _close(fd) == 0; }

long writeSome(int fd, const char* data, std::size_t size) {
    return _write(fd, data, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
}

std::size_t nameLimit(const std::filesystem::path&) { return 255; }

std::filesystem::path hiddenName(const std::filesystem::path& target, const std::string& suffix, std::size_t limit) {
    std::wstring name = target.filename().native();
    const std::size_t room = limit > suffix.size() + 1 ? limit - suffix.size() - 1 : 0;
    if (name.size() > room) {
        name.resize(room);
        // Never half of a surrogate pair.
        if (!name.empty() && name.back() >= 0xd800 && name.back() <= 0xdbff)
            name.pop_back();
    }
    std::wstring hidden(1, L'.');
    hidden.append(name).append(suffix.begin(), suffix.end());
    return target.parent_path() / hidden;
}

} // namespace norvikrender::filecalls
