#include "render/input_file.h"

namespace norvikrender {

namespace {

// Reads through a reader that another owns.
class ReaderView final : public AudioReader {
public:
    explicit ReaderView(AudioReader& source) : source(source) { fileInfo = source.info(); }
    std::int64_t read(double* interleaved, std::int64_t frames) override { return source.read(interleaved, frames); }
    bool seek(std::int64_t frame) override { return source.seek(frame); }

private:
    AudioReader& source;
};

} // namespace

std::unique_ptr<InputFile> InputFile::open(const std::filesystem::path& path, std::string& error) {
    auto reader = openAudioReader(path, error);
    if (!reader)
        return nullptr;
    // Taken after the open: should another file take the name in between, the reader still
    // reads the one it opened, and the first check after this one tells of any later change.
    const auto version = fileVersion(path);
    return std::unique_ptr<InputFile>(new InputFile(path, std::move(reader), version));
}

std::unique_ptr<AudioReader> InputFile::fromStart(std::string& error) {
    if (!reader->seek(0)) {
        error = "cannot go back to the start of the file";
        return nullptr;
    }
    return std::make_unique<ReaderView>(*reader);
}

bool InputFile::unchanged(std::string& error) const {
    const auto now = fileVersion(path);
    if (now && version && *now == *version)
        return true;
    if (!now)
        error = "it is no longer there";
    else if (!version || !now->sameFileAs(*version))
        error = "another file took its name";
    else
        error = "it was written to";
    error += " while it was rendered";
    return false;
}

} // namespace norvikrender
