// PendingFile's system calls on Linux (and other POSIX systems, without nameless files).
#include "render/file_calls.h"

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace norvikrender::filecalls {

namespace {

[[maybe_unused]] std::string descriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

Made madeBy(int result) {
    if (result == 0)
        return Made::yes;
    return errno == EEXIST ? Made::exists : Made::failed;
}

} // namespace

Made createExclusively(const std::filesystem::path& path, int& fd) {
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    return madeBy(fd >= 0 ? 0 : -1);
}

int createNameless(const std::filesystem::path& folder) {
#if defined(__linux__) && defined(O_TMPFILE)
    // Without O_EXCL, so that the file can be linked. Kernels and file systems without
    // O_TMPFILE answer EISDIR or EOPNOTSUPP; every failure falls back to a named file.
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd < 0)
        return -1;
    // The name comes through /proc: without it only a privileged process could link the file.
    if (::access(descriptorPath(fd).c_str(), F_OK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
#else
    (void)folder;
    return -1;
#endif
}

Made linkNameless(int fd, const std::filesystem::path& path) {
#if defined(__linux__)
    return madeBy(::linkat(AT_FDCWD, descriptorPath(fd).c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW));
#else
    (void)fd;
    (void)path;
    return Made::failed;
#endif
}

Made linkEntry(const std::filesystem::path& existing, const std::filesystem::path& name) {
    // No AT_SYMLINK_FOLLOW: a symbolic link is linked itself.
    return madeBy(::linkat(AT_FDCWD, existing.c_str(), AT_FDCWD, name.c_str(), 0));
}

bool replace(const std::filesystem::path& from, const std::filesystem::path& to) {
    return ::rename(from.c_str(), to.c_str()) == 0;
}

void keepAttributes(int fd, const std::filesystem::path& target) {
    struct stat old{};
    struct stat mine{};
    if (::stat(target.c_str(), &old) != 0 || !S_ISREG(old.st_mode) || ::fstat(fd, &mine) != 0)
        return;
    bool ownerKept = mine.st_uid == old.st_uid;
    bool groupKept = mine.st_gid == old.st_gid;
    if (!ownerKept || !groupKept) {
        // Only a privileged process may give a file away; anyone may pass it to a group of
        // their own.
        if (::fchown(fd, old.st_uid, old.st_gid) == 0)
            ownerKept = groupKept = true;
        else if (!groupKept && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0)
            groupKept = true;
    }
    // After fchown, which clears set-ID bits.
    mode_t mode = old.st_mode & 07777;
    if (!ownerKept)
        mode &= static_cast<mode_t>(~S_ISUID);
    if (!groupKept)
        mode &= static_cast<mode_t>(~S_ISGID);
    (void)::fchmod(fd, mode);
}

bool closeDescriptor(int fd) { return ::close(fd) == 0; }

long writeSome(int fd, const char* data, std::size_t size) {
    for (;;) {
        const ssize_t n = ::write(fd, data, size);
        if (n >= 0 || errno != EINTR)
            return static_cast<long>(n);
    }
}

std::size_t nameLimit(const std::filesystem::path& folder) {
    const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<std::size_t>(limit) : 255;
}

std::filesystem::path hiddenName(const std::filesystem::path& target, const std::string& suffix, std::size_t limit) {
    std::string name = target.filename().native();
    const std::size_t room = limit > suffix.size() + 1 ? limit - suffix.size() - 1 : 0;
    if (name.size() > room) {
        // Back to the start of the character at the cut (UTF-8 continuation bytes are 10xxxxxx).
        std::size_t keep = room;
        while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xc0) == 0x80)
            --keep;
        name.resize(keep);
    }
    std::string hidden(1, '.'); // appended: GCC 12 warns falsely (-Wrestrict) about "." + std::string
    hidden.append(name).append(suffix);
    return target.parent_path() / hidden;
}

} // namespace norvikrender::filecalls
