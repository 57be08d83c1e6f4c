// Audio files for builds without libsndfile (Windows): WAV only, through our own codec.
#include "render/audio_file.h"
#include "render/wav_codec.h"

namespace norvikrender {

std::unique_ptr<AudioReader> openAudioReader(const std::filesystem::path& path, std::string& error) {
    return openWavReader(path, error);
}

std::unique_ptr<AudioReader> openAudioReader(std::unique_ptr<std::istream> stream, std::string& error) {
    return openWavReader(std::move(stream), error);
}

bool canWriteFormat(const AudioFormat& format, std::string& error) {
    if (format.container == Container::wav)
        return true;
    error = "this build writes WAV files only, not " + containerName(format.container);
    return false;
}

std::unique_ptr<AudioWriter> createAudioWriter(const std::filesystem::path& path, int sampleRate, int channels,
                                               const AudioFormat& format, std::string& error) {
    if (!canWriteFormat(format, error))
        return nullptr;
    return createWavWriter(path, sampleRate, channels, format.sample, error);
}

std::unique_ptr<AudioWriter> createAudioWriter(int descriptor, int sampleRate, int channels, const AudioFormat& format,
                                               std::string& error) {
    if (!canWriteFormat(format, error))
        return nullptr;
    return createWavWriter(descriptor, sampleRate, channels, format.sample, error);
}

} // namespace norvikrender
