#pragma once

#include "render/audio_file.h"
#include "render/file_identity.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace norvikrender {

// The INPUT of one render, opened once. Every read of it (with a loudness target: the
// analysis, each pass and the final render) goes through this one reader, rewound, so that
// they all read the file as first opened, whatever later takes its name; its format stays
// the one every buffer, meter and writer of the render was made for. Between reads,
// unchanged() tells whether the path still leads to that file as it was: a render must
// not go on from a file that another took the place of, or that was written to. (On
// Windows the C runtime opens the file without sharing its deletion, so that no other file
// can take its name or remove it while it is open; others may still write to it.)
class InputFile {
public:
    // nullptr with the reason in error.
    static std::unique_ptr<InputFile> open(const std::filesystem::path& path, std::string& error);

    const AudioFileInfo& info() const { return reader->info(); }

    // The reader as it is (at the first frame until read).
    AudioReader& current() { return *reader; }

    // A reader at the first frame that reads through this one, which must outlive it;
    // nullptr with the reason in error when the file cannot go back to its start.
    std::unique_ptr<AudioReader> fromStart(std::string& error);

    // False with the reason in error when the file at the path is no longer the one first
    // opened, or its size or modification time changed.
    bool unchanged(std::string& error) const;

private:
    InputFile(std::filesystem::path path, std::unique_ptr<AudioReader> reader, std::optional<FileVersion> version)
        : path(std::move(path)), reader(std::move(reader)), version(version) {}

    std::filesystem::path path;
    std::unique_ptr<AudioReader> reader;
    std::optional<FileVersion> version; // as the file was just after it was opened
};

} // namespace norvikrender
