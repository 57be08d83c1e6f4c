#include "render/wav_codec.h"

#include "render/audio_header.h"
#include "render/sample_grid.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <vector>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace norvikrender {

namespace {

constexpr std::uint16_t formatPcm = wavFormatPcm;
constexpr std::uint16_t formatFloat = wavFormatFloat;
// Room for the RIFF size field to count the header as well.
constexpr std::uint64_t maxDataBytes = 0xFFFFFFFFull - 64;

std::uint32_t le32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

int bytesPerSample(SampleFormat sample) {
    switch (sample) {
    case SampleFormat::pcm16: return 2;
    case SampleFormat::pcm24: return 3;
    case SampleFormat::pcm32: return 4;
    case SampleFormat::float32: return 4;
    case SampleFormat::float64: return 8;
    }
    return 0;
}

double decode(const unsigned char* p, SampleFormat sample) {
    switch (sample) {
    case SampleFormat::pcm16: return static_cast<std::int16_t>(le16(p)) / 32768.0;
    case SampleFormat::pcm24: {
        std::int32_t v = static_cast<std::int32_t>(p[0] | p[1] << 8 | p[2] << 16);
        if (v & 0x800000)
            v -= 0x1000000;
        return v / 8388608.0;
    }
    case SampleFormat::pcm32: return static_cast<std::int32_t>(le32(p)) / 2147483648.0;
    case SampleFormat::float32: {
        const std::uint32_t bits = le32(p);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    case SampleFormat::float64: {
        const std::uint64_t bits = std::uint64_t(le32(p)) | std::uint64_t(le32(p + 4)) << 32;
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    }
    return 0;
}

void encode(double x, SampleFormat sample, unsigned char* p) {
    std::uint64_t bits = 0;
    switch (sample) {
    case SampleFormat::pcm16: bits = static_cast<std::uint64_t>(quantiseSample(x, 16)); break;
    case SampleFormat::pcm24: bits = static_cast<std::uint64_t>(quantiseSample(x, 24)); break;
    case SampleFormat::pcm32: bits = static_cast<std::uint64_t>(quantiseSample(x, 32)); break;
    case SampleFormat::float32: {
        const float f = static_cast<float>(x);
        std::uint32_t u;
        std::memcpy(&u, &f, sizeof u);
        bits = u;
        break;
    }
    case SampleFormat::float64: std::memcpy(&bits, &x, sizeof bits); break;
    }
    for (int i = 0; i < bytesPerSample(sample); ++i)
        p[i] = static_cast<unsigned char>(bits >> (8 * i));
}

class WavReader final : public AudioReader {
public:
    WavReader(std::unique_ptr<std::istream> stream, AudioFileInfo info, std::uint64_t dataBytes)
        : file(std::move(stream)), remaining(dataBytes), dataBytes(dataBytes),
          dataStart(static_cast<std::uint64_t>(file->tellg())) {
        fileInfo = info;
        frameBytes = static_cast<std::size_t>(bytesPerSample(info.format.sample) * info.channels);
    }

    std::int64_t read(double* interleaved, std::int64_t frames) override {
        const auto wanted = std::min<std::uint64_t>(static_cast<std::uint64_t>(std::max<std::int64_t>(frames, 0)),
                                                    remaining / frameBytes);
        if (wanted == 0)
            return 0;
        raw.resize(static_cast<std::size_t>(wanted) * frameBytes);
        file->read(reinterpret_cast<char*>(raw.data()), static_cast<std::streamsize>(raw.size()));
        if (file->bad())
            return -1;
        // A truncated file ends early: its whole frames are read, and then nothing more.
        const std::size_t got = static_cast<std::size_t>(file->gcount()) / frameBytes;
        remaining = got < wanted ? 0 : remaining - raw.size();
        const std::size_t step = static_cast<std::size_t>(bytesPerSample(fileInfo.format.sample));
        const std::size_t samples = got * static_cast<std::size_t>(fileInfo.channels);
        for (std::size_t i = 0; i < samples; ++i)
            interleaved[i] = decode(raw.data() + i * step, fileInfo.format.sample);
        return static_cast<std::int64_t>(got);
    }

    bool seek(std::int64_t frame) override {
        if (frame < 0 || static_cast<std::uint64_t>(frame) > dataBytes / frameBytes)
            return false;
        const std::uint64_t offset = static_cast<std::uint64_t>(frame) * frameBytes;
        file->clear();
        file->seekg(static_cast<std::streamoff>(dataStart + offset));
        if (!*file)
            return false;
        remaining = dataBytes - offset;
        return true;
    }

private:
    std::unique_ptr<std::istream> file;
    std::uint64_t remaining;
    std::uint64_t dataBytes;
    std::uint64_t dataStart;
    std::size_t frameBytes = 1;
    std::vector<unsigned char> raw;
};

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

bool seekTo(std::FILE* file, std::uint64_t offset) {
#if defined(_WIN32)
    return _fseeki64(file, static_cast<__int64>(offset), SEEK_SET) == 0;
#else
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

class WavWriter final : public AudioWriter {
public:
    WavWriter(FileHandle handle, int channels, SampleFormat sample)
        : file(std::move(handle)), channels(channels), sample(sample) {}

    bool write(const double* interleaved, std::int64_t frames) override {
        const std::size_t step = static_cast<std::size_t>(bytesPerSample(sample));
        const std::size_t samples = static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels);
        if (!file || dataBytes + samples * step > maxDataBytes)
            return false;
        raw.resize(samples * step);
        for (std::size_t i = 0; i < samples; ++i)
            encode(interleaved[i], sample, raw.data() + i * step);
        if (std::fwrite(raw.data(), 1, raw.size(), file.get()) != raw.size())
            return false;
        dataBytes += raw.size();
        framesWritten += static_cast<std::uint64_t>(frames);
        return true;
    }

    // Patches the sizes left open by the header and closes the file; odd data gets its pad byte.
    bool finish() override {
        if (!file)
            return false;
        bool ok = dataBytes % 2 == 0 || std::fputc(0, file.get()) == 0;
        const std::uint64_t end = headerBytes + dataBytes + dataBytes % 2;
        auto patch = [&](std::uint64_t at, std::uint32_t value) {
            const unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                            static_cast<unsigned char>(value >> 16),
                                            static_cast<unsigned char>(value >> 24)};
            ok = ok && seekTo(file.get(), at) && std::fwrite(bytes, 1, 4, file.get()) == 4;
        };
        patch(4, static_cast<std::uint32_t>(end - 8));
        if (factFramesAt > 0)
            patch(factFramesAt, static_cast<std::uint32_t>(framesWritten));
        patch(dataSizeAt, static_cast<std::uint32_t>(dataBytes));
        ok = std::fflush(file.get()) == 0 && ok;
        return std::fclose(file.release()) == 0 && ok;
    }

    std::uint64_t headerBytes = 0;
    std::uint64_t factFramesAt = 0; // 0: no fact chunk
    std::uint64_t dataSizeAt = 0;

private:
    FileHandle file;
    int channels;
    SampleFormat sample;
    std::uint64_t dataBytes = 0;
    std::uint64_t framesWritten = 0;
    std::vector<unsigned char> raw;
};

bool sampleFormatOf(std::uint16_t tag, int bits, SampleFormat& sample) {
    if (tag == formatPcm && bits == 16)
        sample = SampleFormat::pcm16;
    else if (tag == formatPcm && bits == 24)
        sample = SampleFormat::pcm24;
    else if (tag == formatPcm && bits == 32)
        sample = SampleFormat::pcm32;
    else if (tag == formatFloat && bits == 32)
        sample = SampleFormat::float32;
    else if (tag == formatFloat && bits == 64)
        sample = SampleFormat::float64;
    else
        return false;
    return true;
}

} // namespace

std::unique_ptr<AudioReader> openWavReader(const std::filesystem::path& path, std::string& error) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = std::filesystem::exists(path, ec) ? "not a regular file" : "no such file";
        return nullptr;
    }
    auto file = std::make_unique<std::ifstream>(path, std::ios::binary);
    if (!*file) {
        error = "cannot open the file for reading";
        return nullptr;
    }
    return openWavReader(std::move(file), error);
}

std::unique_ptr<AudioReader> openWavReader(std::unique_ptr<std::istream> stream, std::string& error) {
    // The header by the rules both builds share; what is left here is which of the formats
    // it describes this codec decodes.
    AudioHeader header;
    if (!readAudioHeader(*stream, header, error))
        return nullptr;
    if (header.kind != HeaderKind::wav || header.bigEndian || header.rf64) {
        error = header.kind == HeaderKind::wav ? "this build reads RIFF WAV files only, not RIFX or RF64"
                                               : "not a WAV file (this build reads WAV files only)";
        return nullptr;
    }
    AudioFileInfo info;
    info.format.container = Container::wav;
    info.channels = header.channels;
    info.sampleRate = header.sampleRate;
    if (!sampleFormatOf(header.formatTag, header.bits, info.format.sample)) {
        error = "unsupported WAV sample format (format " + std::to_string(header.formatTag) + ", " +
                std::to_string(header.bits) + " bits)";
        return nullptr;
    }
    // Any size is a promise (a size left open already reaches the file's end); a file that
    // holds less is truncated, and reading it stops short of the frames promised.
    const std::uint64_t dataBytes = header.dataBytes - header.dataBytes % header.blockAlign;
    info.frames = static_cast<std::int64_t>(dataBytes / header.blockAlign);
    stream->clear();
    stream->seekg(static_cast<std::streamoff>(header.dataOffset));
    return std::make_unique<WavReader>(std::move(stream), info, dataBytes);
}

namespace {

// Writes the header into file, which must be empty and positioned at its start.
std::unique_ptr<AudioWriter> startWavFile(FileHandle file, int sampleRate, int channels, SampleFormat sample,
                                          std::string& error) {
    const bool isFloat = sample == SampleFormat::float32 || sample == SampleFormat::float64;
    const int bytes = bytesPerSample(sample);
    // The header holds the frame size in 16 bits and the bytes per second in 32.
    const std::uint64_t frameBytes = channels > 0 ? static_cast<std::uint64_t>(channels) * bytes : 0;
    if (frameBytes == 0 || frameBytes > 0xFFFF || sampleRate < 0 ||
        static_cast<std::uint64_t>(sampleRate) * frameBytes > 0xFFFFFFFF) {
        error = "a WAV file cannot hold " + std::to_string(channels) + " channels of " + std::to_string(bytes * 8) +
                "-bit samples at " + std::to_string(sampleRate) + " Hz";
        return nullptr;
    }
    std::vector<unsigned char> header;
    header.reserve(64); // the longest header, the float one, has 58 bytes
    auto put = [&](std::uint32_t value, int count) {
        for (int i = 0; i < count; ++i)
            header.push_back(static_cast<unsigned char>(value >> (8 * i)));
    };
    auto tag = [&](const char* id) { header.insert(header.end(), id, id + 4); };
    tag("RIFF");
    put(0, 4);
    tag("WAVE");
    tag("fmt ");
    put(isFloat ? 18 : 16, 4);
    put(isFloat ? formatFloat : formatPcm, 2);
    put(static_cast<std::uint32_t>(channels), 2);
    put(static_cast<std::uint32_t>(sampleRate), 4);
    put(static_cast<std::uint32_t>(static_cast<std::uint64_t>(sampleRate) * frameBytes), 4);
    put(static_cast<std::uint32_t>(frameBytes), 2);
    put(static_cast<std::uint32_t>(bytes * 8), 2);
    std::uint64_t factAt = 0;
    if (isFloat) {
        put(0, 2); // cbSize
        tag("fact");
        put(4, 4);
        factAt = header.size();
        put(0, 4);
    }
    tag("data");
    const std::uint64_t dataSizeAt = header.size();
    put(0, 4);
    if (std::fwrite(header.data(), 1, header.size(), file.get()) != header.size()) {
        error = "cannot write the file";
        return nullptr;
    }
    auto writer = std::make_unique<WavWriter>(std::move(file), channels, sample);
    writer->headerBytes = header.size();
    writer->factFramesAt = factAt;
    writer->dataSizeAt = dataSizeAt;
    return writer;
}

} // namespace

std::unique_ptr<AudioWriter> createWavWriter(const std::filesystem::path& path, int sampleRate, int channels,
                                             SampleFormat sample, std::string& error) {
#if defined(_WIN32)
    FileHandle file(_wfopen(path.c_str(), L"wb"));
#else
    FileHandle file(std::fopen(path.c_str(), "wb"));
#endif
    if (!file) {
        error = "cannot create the file";
        return nullptr;
    }
    return startWavFile(std::move(file), sampleRate, channels, sample, error);
}

std::unique_ptr<AudioWriter> createWavWriter(int descriptor, int sampleRate, int channels, SampleFormat sample,
                                             std::string& error) {
    // A duplicate, so that closing the writer's stream leaves the caller's descriptor open.
#if defined(_WIN32)
    const int copy = _dup(descriptor);
    FileHandle file(copy >= 0 ? _fdopen(copy, "r+b") : nullptr);
    if (!file && copy >= 0)
        _close(copy);
#else
    const int copy = dup(descriptor);
    FileHandle file(copy >= 0 ? fdopen(copy, "r+b") : nullptr);
    if (!file && copy >= 0)
        close(copy);
#endif
    if (!file) {
        error = "cannot write the file";
        return nullptr;
    }
    return startWavFile(std::move(file), sampleRate, channels, sample, error);
}

} // namespace norvikrender
