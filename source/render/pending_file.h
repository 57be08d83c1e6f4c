#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace norvikrender {

// A file written under a temporary name in its target's folder and moved onto the target
// only by commit(), so that a failed or interrupted run never leaves a partial file under
// the requested name. Destruction without commit removes the temporary file.
class PendingFile {
public:
    // Creates the (empty) temporary file; nullptr with the reason in error when the target
    // is a folder or its folder is not writable.
    static std::unique_ptr<PendingFile> create(const std::filesystem::path& target, std::string& error);
    ~PendingFile();

    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    const std::filesystem::path& temporaryPath() const { return temporary; }
    const std::filesystem::path& targetPath() const { return target; }

    // Replaces the target by the temporary file; false with the reason in error.
    bool commit(std::string& error);

private:
    PendingFile(std::filesystem::path target, std::filesystem::path temporary);

    std::filesystem::path target;
    std::filesystem::path temporary;
    bool committed = false;
};

} // namespace norvikrender
