#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "render/file_identity.h"

namespace norvikrender {

// A file written apart from its target and put in the target's place only by commit(), so
// that a failed or interrupted run never leaves a partial file under the requested name.
// Destruction without commit removes it.
//
// The target must be missing or a regular file (or a symbolic link to one, which is
// replaced, never written through); anything else (a folder, a FIFO, a device; on Windows
// the names kept for devices) is refused and never replaced. A replaced file's mode, owner
// and group go to the new file where this process may set them (on Windows its hidden,
// system and not-indexed attributes).
//
// On Linux the file is made without a name (O_TMPFILE) in the target's folder and gets
// one only when complete, so that a render killed at any moment, even by SIGKILL or a power
// cut, leaves nothing. Where the file system cannot do that (and on Windows) it is written
// under a hidden temporary name: ".NAME.partial-" and 16 random hexadecimal digits, NAME
// shortened where the whole would pass the folder's limit for names. Such a file is
// created exclusively (another name is drawn when one exists) and written only through the
// descriptor that created it: a file or symbolic link planted in a shared folder is never
// opened, followed or overwritten. A nameless file replaces an existing target through a
// name of the same form, linked and renamed at once.
class PendingFile {
public:
    // 64 random bits per call; the default reads the system's random source.
    using RandomSource = std::function<std::uint64_t()>;
    static std::uint64_t systemRandom();

    struct Options {
        RandomSource random = systemRandom;
        bool nameless = true; // false: always under a temporary name, as where O_TMPFILE is missing
    };

    // Creates the (empty) file; nullptr with the reason in error when the target exists and
    // is not a regular file, its folder is missing or not writable, or no free name was found.
    static std::unique_ptr<PendingFile> create(const std::filesystem::path& target, std::string& error,
                                               Options options);
    static std::unique_ptr<PendingFile> create(const std::filesystem::path& target, std::string& error);
    ~PendingFile();

    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    const std::filesystem::path& targetPath() const { return target; }
    // Where the file lies under a name of its own: empty while it has none.
    const std::filesystem::path& temporaryPath() const { return temporary; }
    bool nameless() const { return withoutName; }

    // The file, open for reading and writing (a C runtime descriptor on every platform);
    // closed by finish(), commit() or the destructor, never by its users.
    int descriptor() const { return fd; }

    // Writes all of bytes at the current position; false on any error.
    bool writeAll(std::span<const char> bytes);

    // Everything that can fail before the target is touched: the target is still missing or
    // a regular file, the replaced file's attributes are taken over, and a named file is
    // closed (a file system may report a failed write only then). False with the reason in
    // error; commit() calls it when it was not called.
    bool finish(std::string& error);

    // Puts the file in the target's place; false with the reason in error, the target then
    // as it was. With keepPrevious the replaced entry stays reachable (a second link to it
    // under a hidden name, where the file system has hard links) until putBack() or the
    // destructor.
    bool commit(std::string& error, bool keepPrevious = false);

    // After commit(error, true): puts back what the target was (removes the file when there
    // was nothing before); false with the reason in error when that was not possible.
    bool putBack(std::string& error);

private:
    PendingFile(std::filesystem::path target, std::filesystem::path temporary, int fd, bool nameless,
                RandomSource random);
    bool close();
    // Links the nameless file under a fresh hidden name (temporary); false with error set.
    bool nameIt(std::string& error);

    std::filesystem::path target;
    std::filesystem::path temporary;
    std::filesystem::path previous; // the replaced entry's second link, kept for putBack()
    bool replacing = false;         // commit() found a target to replace
    int fd = -1;
    bool withoutName = false;
    RandomSource random;
    bool finished = false;
    bool committed = false;
    std::optional<FileVersion> written; // the committed file, which putBack() may remove
};

// Commits files as one: all or none. All are finished first; then each is committed in
// order, all but the last keeping what they replace; if one fails, those committed before
// it are put back, the latest first. The small files (a preset, a report page) should come
// first, last the one a failure would cost most to lose (the audio): where the file system
// has no hard links, an earlier file's old content cannot be kept, and only the order
// protects the last.
bool commitTogether(std::span<PendingFile* const> files, std::string& error);
inline bool commitTogether(PendingFile& first, PendingFile& last, std::string& error) {
    PendingFile* const files[] = {&first, &last};
    return commitTogether(files, error);
}

} // namespace norvikrender
