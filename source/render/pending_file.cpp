#include "render/pending_file.h"

#include "host/shared_library.h"

#include <atomic>
#include <fstream>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace norvikrender {

namespace {

long processId() {
#if defined(_WIN32)
    return static_cast<long>(GetCurrentProcessId());
#else
    return static_cast<long>(getpid());
#endif
}

} // namespace

PendingFile::PendingFile(std::filesystem::path target, std::filesystem::path temporary)
    : target(std::move(target)), temporary(std::move(temporary)) {}

std::unique_ptr<PendingFile> PendingFile::create(const std::filesystem::path& target, std::string& error) {
    std::error_code ec;
    if (target.empty() || !target.has_filename()) {
        error = "no file name in \"" + norvikhost::pathText(target) + "\"";
        return nullptr;
    }
    if (std::filesystem::is_directory(target, ec)) {
        error = norvikhost::pathText(target) + " is a folder";
        return nullptr;
    }
    const std::filesystem::path folder = target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
    if (!std::filesystem::is_directory(folder, ec)) {
        error = "no such folder: " + norvikhost::pathText(folder);
        return nullptr;
    }
    // Unique among the renders running at the same time, even in one process.
    static std::atomic<unsigned> serial{0};
    // Built by appending: GCC 12 warns falsely (-Wrestrict) about "." + std::string.
    std::string name(1, '.');
    name.append(norvikhost::pathText(target.filename()));
    name.append(".partial-").append(std::to_string(processId())).append("-").append(std::to_string(serial++));
    std::filesystem::path temporary = folder / std::filesystem::path(std::u8string(name.begin(), name.end()));
    {
        std::ofstream probe(temporary, std::ios::binary | std::ios::trunc);
        if (!probe) {
            error = "cannot write to the folder " + norvikhost::pathText(folder);
            return nullptr;
        }
    }
    return std::unique_ptr<PendingFile>(new PendingFile(target, temporary));
}

PendingFile::~PendingFile() {
    if (!committed) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
    }
}

bool PendingFile::commit(std::string& error) {
#if defined(_WIN32)
    const bool moved = MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
#else
    std::error_code ec;
    std::filesystem::rename(temporary, target, ec);
    const bool moved = !ec;
#endif
    if (!moved) {
        error = "cannot move the finished file onto " + norvikhost::pathText(target);
        return false;
    }
    committed = true;
    return true;
}

} // namespace norvikrender
