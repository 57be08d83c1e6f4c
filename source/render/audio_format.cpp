#include "render/audio_file.h"

#include <algorithm>
#include <cctype>

namespace norvikrender {

std::string containerName(Container container) {
    switch (container) {
    case Container::wav: return "WAV";
    case Container::aiff: return "AIFF";
    case Container::flac: return "FLAC";
    }
    return "?";
}

std::string sampleFormatName(SampleFormat sample) {
    switch (sample) {
    case SampleFormat::pcm16: return "16-bit PCM";
    case SampleFormat::pcm24: return "24-bit PCM";
    case SampleFormat::pcm32: return "32-bit PCM";
    case SampleFormat::float32: return "32-bit float";
    case SampleFormat::float64: return "64-bit float";
    }
    return "?";
}

bool containerFromExtension(const std::filesystem::path& path, Container& container) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".wav" || extension == ".wave") {
        container = Container::wav;
        return true;
    }
    if (extension == ".aif" || extension == ".aiff") {
        container = Container::aiff;
        return true;
    }
    if (extension == ".flac") {
        container = Container::flac;
        return true;
    }
    return false;
}

bool containerHolds(Container container, SampleFormat sample) {
    if (container != Container::flac)
        return true;
    return sample == SampleFormat::pcm16 || sample == SampleFormat::pcm24;
}

AudioFormat outputFormatFor(const AudioFileInfo& input, const std::filesystem::path& output, bool floatOutput,
                            int pcmBits) {
    AudioFormat format = input.format;
    containerFromExtension(output, format.container);
    if (floatOutput)
        format.sample = SampleFormat::float32;
    else if (pcmBits == 16)
        format.sample = SampleFormat::pcm16;
    else if (pcmBits == 24)
        format.sample = SampleFormat::pcm24;
    else if (pcmBits == 32)
        format.sample = SampleFormat::pcm32;
    else if (input.otherSample || !containerHolds(format.container, format.sample))
        format.sample = format.container == Container::flac ? SampleFormat::pcm24 : SampleFormat::float32;
    return format;
}

} // namespace norvikrender
