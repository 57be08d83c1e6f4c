/*
 * Classifies what a path leads to as missing, regular, folder or other, with a phrase for messages
 * about the last two. On Windows the spelling of the name decides first, then the attributes, then
 * an opened handle; elsewhere lstat looks at the entry itself and stat at a link's target. Nothing
 * is cached, so an answer holds only for the moment of the call.
 */
#include "render/file_kind.h"

#include <algorithm>
#include <array>
#include <exception>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace norvikrender {

namespace {

#if !defined(_WIN32)
// Expects a status with links already resolved: a symbolic link's own mode would fall to the
// default case.
FileKindInfo kindOfStatus(const struct stat& status) {
    switch (status.st_mode & S_IFMT) {
    case S_IFREG: return {FileKind::regular, {}};
    case S_IFDIR: return {FileKind::folder, "a folder"};
    case S_IFCHR: return {FileKind::other, "a character device"};
    case S_IFBLK: return {FileKind::other, "a block device"};
    case S_IFIFO: return {FileKind::other, "a FIFO"};
    case S_IFSOCK: return {FileKind::other, "a socket"};
    default: return {FileKind::other, "an entry of an unknown kind"};
    }
}
#endif

} // namespace

bool windowsDeviceName(const std::filesystem::path& fileName) {
    // Up to the first dot; trailing spaces do not count either.
    std::u16string spelt;
    try {
        spelt = fileName.u16string();
    } catch (const std::exception&) {
        return false; // not Unicode (a Linux name of raw bytes): no Windows name either
    }
    std::u16string name;
    for (char16_t c : spelt) {
        // A colon ends the name as a dot does: "nul .tar.wav" is cut to "NUL ", then trimmed to
        // "NUL", and "con:x" gives "CON".
        if (c == u'.' || c == u':')
            break;
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
        name.push_back(c);
    }
    while (!name.empty() && name.back() == u' ')
        name.pop_back();
    static constexpr std::array<std::u16string_view, 6> whole = {u"CON", u"PRN", u"AUX", u"NUL", u"CONIN$", u"CONOUT$"};
    if (std::find(whole.begin(), whole.end(), name) != whole.end())
        return true;
    // The length test comes first so that name[3] exists below; "COM" and "COM10" are ordinary
    // names.
    if (name.size() != 4 || (name.substr(0, 3) != u"COM" && name.substr(0, 3) != u"LPT"))
        return false;
    const char16_t digit = name[3];
    // In UTF-16 each superscript digit is one unit, so "COM¹" passes the length test of four.
    return (digit >= u'0' && digit <= u'9') || digit == u'\u00b9' || digit == u'\u00b2' || digit == u'\u00b3';
}

FileKindInfo fileKind(const std::filesystem::path& path) {
#if defined(_WIN32)
    if (path.has_filename() && windowsDeviceName(path.filename()))
        return {FileKind::other, "a device"};
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        // Read at once, before another system call can replace the code. Other failures, such as
        // denied access, must not pass for a missing file.
        const DWORD code = GetLastError();
        return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || code == ERROR_INVALID_NAME
                   ? FileKindInfo{}
                   : FileKindInfo{FileKind::other, "an entry the system does not let the renderer examine"};
    }
    // What the path leads to, through links: devices and pipes answer with their own type.
    const HANDLE handle = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // The attributes were read, so the entry exists and a failed open does not mean missing.
    if (handle == INVALID_HANDLE_VALUE) {
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
            return {FileKind::other, "a link that leads to no file"};
        return attributes & FILE_ATTRIBUTE_DIRECTORY ? FileKindInfo{FileKind::folder, "a folder"}
                                                     : FileKindInfo{FileKind::regular, {}};
    }
    const DWORD type = GetFileType(handle);
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = GetFileInformationByHandle(handle, &information) != 0;
    // Closed before the switch, since its cases return directly.
    CloseHandle(handle);
    switch (type) {
    case FILE_TYPE_CHAR: return {FileKind::other, "a device"};
    case FILE_TYPE_PIPE: return {FileKind::other, "a pipe"};
    case FILE_TYPE_DISK: break;
    default: return {FileKind::other, "an entry of an unknown kind"};
    }
    // The handle's attributes describe a link's target, the earlier ones the link itself.
    const DWORD found = known ? information.dwFileAttributes : attributes;
    return found & FILE_ATTRIBUTE_DIRECTORY ? FileKindInfo{FileKind::folder, "a folder"}
                                            : FileKindInfo{FileKind::regular, {}};
#else
    struct stat status{};
    // With stat alone, a dangling link would look like a missing file.
    if (::lstat(path.c_str(), &status) != 0)
        return {}; // missing, or in a folder that is (the folder's check says which)
    if (!S_ISLNK(status.st_mode))
        return kindOfStatus(status);
    // Overwrites the link's status with its target's.
    if (::stat(path.c_str(), &status) != 0)
        return {FileKind::other, "a symbolic link that leads to no file"};
    return kindOfStatus(status);
#endif
}

} // namespace norvikrender
