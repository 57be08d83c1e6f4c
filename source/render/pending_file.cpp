#if defined(_WIN32)
#define _CRT_RAND_S // makes the C runtime declare rand_s; must come before any header
#endif

#include "render/pending_file.h"

#include "render/file_kind.h"
#include "render/file_calls.h"

#include "host/shared_library.h"

#include <algorithm>
#include <cerrno>

#if defined(_WIN32)
#include <cstdlib>
#include <io.h>
#else
#include <sys/random.h>
#include <unistd.h>
#endif

namespace norvikrender {

namespace {

// Names drawn before giving up: with 64 random bits a collision means someone is
// planting names on purpose, or the folder misbehaves.
constexpr int maxAttempts = 100;

std::string hex16(std::uint64_t value) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text(16, '0');
    for (int i = 15; i >= 0; --i, value >>= 4)
        text[static_cast<std::size_t>(i)] = digits[value & 15];
    return text;
}

std::filesystem::path folderOf(const std::filesystem::path& target) {
    return target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
}

// Refuses a target that exists and is not a regular file (or a link to one).
bool replaceable(const std::filesystem::path& target, const char* is, std::string& error) {
    const FileKindInfo found = fileKind(target);
    if (found.kind == FileKind::missing || found.kind == FileKind::regular)
        return true;
    error = norvikhost::pathText(target) + is + found.description +
            ", not a regular file; the renderer replaces only regular files";
    return false;
}

// A fresh hidden name beside target of the form ".NAME<kind><16 hex digits>", made by make
// (which answers whether the name was free); false with error set when none was.
template <typename Make>
bool drawName(const std::filesystem::path& target, const char* kind, const PendingFile::RandomSource& random,
              std::filesystem::path& drawn, std::string& error, Make make) {
    const std::filesystem::path folder = folderOf(target);
    const std::size_t limit = filecalls::nameLimit(folder);
    for (int attempt = 0; attempt < maxAttempts; ++attempt) {
        const std::filesystem::path candidate = filecalls::hiddenName(target, kind + hex16(random()), limit);
        switch (make(candidate)) {
        case filecalls::Made::yes: drawn = candidate; return true;
        case filecalls::Made::exists: continue;
        case filecalls::Made::failed:
            error = "cannot write to the folder " + norvikhost::pathText(folder);
            return false;
        }
    }
    error = "cannot find a free temporary name in the folder " + norvikhost::pathText(folder);
    return false;
}

} // namespace

std::uint64_t PendingFile::systemRandom() {
    std::uint64_t value = 0;
#if defined(_WIN32)
    for (int half = 0; half < 2; ++half) {
        unsigned int word = 0;
        rand_s(&word);
        value = value << 32 | word;
    }
#else
    auto* at = reinterpret_cast<unsigned char*>(&value);
    std::size_t got = 0;
    while (got < sizeof value) {
        const ssize_t n = getrandom(at + got, sizeof value - got, 0);
        if (n > 0)
            got += static_cast<std::size_t>(n);
        else if (errno != EINTR)
            break;
    }
#endif
    return value;
}

PendingFile::PendingFile(std::filesystem::path target, std::filesystem::path temporary, int fd, bool nameless,
                         RandomSource random)
    : target(std::move(target)), temporary(std::move(temporary)), fd(fd), withoutName(nameless),
      random(std::move(random)) {}

std::unique_ptr<PendingFile> PendingFile::create(const std::filesystem::path& target, std::string& error) {
    return create(target, error, Options{});
}

std::unique_ptr<PendingFile> PendingFile::create(const std::filesystem::path& target, std::string& error,
                                                 Options options) {
    std::error_code ec;
    if (target.empty() || !target.has_filename()) {
        error = "no file name in \"" + norvikhost::pathText(target) + "\"";
        return nullptr;
    }
    if (!replaceable(target, " is ", error))
        return nullptr;
    const std::filesystem::path folder = folderOf(target);
    if (!std::filesystem::is_directory(folder, ec)) {
        error = "no such folder: " + norvikhost::pathText(folder);
        return nullptr;
    }
    if (options.nameless) {
        if (const int fd = filecalls::createNameless(folder); fd >= 0)
            return std::unique_ptr<PendingFile>(new PendingFile(target, {}, fd, true, std::move(options.random)));
    }
    int fd = -1;
    std::filesystem::path temporary;
    if (!drawName(target, ".partial-", options.random, temporary, error,
                  [&](const std::filesystem::path& name) { return filecalls::createExclusively(name, fd); }))
        return nullptr;
    return std::unique_ptr<PendingFile>(
        new PendingFile(target, std::move(temporary), fd, false, std::move(options.random)));
}

bool PendingFile::close() {
    if (fd < 0)
        return true;
    const bool closed = filecalls::closeDescriptor(fd);
    fd = -1;
    return closed;
}

PendingFile::~PendingFile() {
    close();
    std::error_code ignored;
    if (!committed && !temporary.empty())
        std::filesystem::remove(temporary, ignored);
    if (!previous.empty())
        std::filesystem::remove(previous, ignored);
}

bool PendingFile::writeAll(std::span<const char> bytes) {
    while (!bytes.empty() && fd >= 0) {
        const long n = filecalls::writeSome(fd, bytes.data(), bytes.size());
        if (n <= 0)
            return false;
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return bytes.empty();
}

bool PendingFile::finish(std::string& error) {
    if (finished)
        return true;
    if (!replaceable(target, " became ", error)) {
        error += "; it was not replaced";
        return false;
    }
    if (!withoutName) {
        // Closed first: Windows cannot move a file that is open, and a file system may
        // report a failed write only when the file is closed.
        filecalls::keepAttributes(fd, target);
        if (!close()) {
            error = "cannot finish " + norvikhost::pathText(target) + " (disk full?)";
            return false;
        }
    }
    finished = true;
    return true;
}

bool PendingFile::nameIt(std::string& error) {
    return drawName(target, ".partial-", random, temporary, error,
                    [&](const std::filesystem::path& name) { return filecalls::linkNameless(fd, name); });
}

bool PendingFile::commit(std::string& error, bool keepPrevious) {
    if (committed)
        return true;
    if (!finish(error))
        return false;
    // Asked again at the last moment: the target may have changed since finish().
    if (!replaceable(target, " became ", error)) {
        error += "; it was not replaced";
        return false;
    }
    bool placed = false;
    if (withoutName) {
        // A target that is still missing is taken in one step that never replaces anything;
        // one that exists, or appears meanwhile, is replaced through a name of our own.
        const bool missing = fileKind(target).kind == FileKind::missing;
        switch (missing ? filecalls::linkNameless(fd, target) : filecalls::Made::exists) {
        case filecalls::Made::yes: placed = true; break;
        case filecalls::Made::exists:
            filecalls::keepAttributes(fd, target);
            if (!nameIt(error))
                return false;
            break;
        case filecalls::Made::failed:
            error = "cannot give the finished file the name " + norvikhost::pathText(target);
            return false;
        }
    }
    if (!placed) {
        replacing = fileKind(target).kind != FileKind::missing;
        if (keepPrevious && replacing) {
            std::string ignored; // without a second link (no hard links there) there is nothing to put back
            if (!drawName(target, ".previous-", random, previous, ignored,
                          [&](const std::filesystem::path& name) { return filecalls::linkEntry(target, name); }))
                previous.clear();
        }
        if (!filecalls::replace(temporary, target)) {
            std::error_code ignored;
            if (withoutName) {
                // Its own name goes again; the file itself lives on until the descriptor closes.
                std::filesystem::remove(temporary, ignored);
                temporary.clear();
            }
            if (!previous.empty())
                std::filesystem::remove(previous, ignored);
            previous.clear();
            error = "cannot move the finished file onto " + norvikhost::pathText(target);
            return false;
        }
    }
    // A nameless file's descriptor stays open up to here: its name comes through it.
    close();
    committed = true;
    written = fileVersion(target);
    return true;
}

bool PendingFile::putBack(std::string& error) {
    if (!committed)
        return true;
    std::error_code ec;
    if (!previous.empty()) {
        if (!filecalls::replace(previous, target)) {
            error = "cannot put back what " + norvikhost::pathText(target) + " held";
            return false;
        }
        previous.clear();
    } else if (replacing) {
        error = "cannot put back what " + norvikhost::pathText(target) +
                " held: its file system keeps no second link to a file";
        return false;
    } else {
        const auto now = fileVersion(target);
        if (written && now && now->sameFileAs(*written) && !std::filesystem::remove(target, ec)) {
            error = "cannot remove " + norvikhost::pathText(target) + ": " + ec.message();
            return false;
        }
    }
    committed = false;
    temporary.clear(); // the committed file now lies under neither name, or is gone
    return true;
}

bool commitTogether(std::span<PendingFile* const> files, std::string& error) {
    for (PendingFile* file : files)
        if (!file->finish(error))
            return false;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (files[i]->commit(error, i + 1 < files.size()))
            continue;
        for (std::size_t j = i; j-- > 0;) {
            std::string undone;
            if (files[j]->putBack(undone))
                error.append("; ").append(norvikhost::pathText(files[j]->targetPath())).append(" was left as it was");
            else
                error.append("; ").append(undone);
        }
        return false;
    }
    return true;
}

} // namespace norvikrender
