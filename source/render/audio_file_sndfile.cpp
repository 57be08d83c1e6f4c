// Audio files through libsndfile: WAV, AIFF and FLAC (on Windows the library is built into
// the renderer from the same sources as the one Linux links, cmake/Sndfile.cmake).
#include "render/audio_file.h"

#include "render/audio_header.h"
#include "render/sample_grid.h"
#include "render/sndfile_source.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <vector>

namespace norvikrender {

namespace {

// Opens a file by name. On Windows the library takes names in UTF-8 (it opens them with
// CreateFileW), so every name the wide-character command line can give reaches it.
SNDFILE* openByName(const std::filesystem::path& path, int mode, SF_INFO& sfInfo) {
#if defined(_WIN32)
    const std::u8string name = path.u8string();
    return sf_open(reinterpret_cast<const char*>(name.c_str()), mode, &sfInfo);
#else
    return sf_open(path.c_str(), mode, &sfInfo);
#endif
}

bool containerOf(int format, Container& container) {
    switch (format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX:
    case SF_FORMAT_RF64: container = Container::wav; return true;
    case SF_FORMAT_AIFF: container = Container::aiff; return true;
    case SF_FORMAT_FLAC: container = Container::flac; return true;
    default: return false;
    }
}

// False for sample formats outside our list (8-bit, companded, ADPCM).
bool sampleFormatOf(int format, SampleFormat& sample) {
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_16: sample = SampleFormat::pcm16; return true;
    case SF_FORMAT_PCM_24: sample = SampleFormat::pcm24; return true;
    case SF_FORMAT_PCM_32: sample = SampleFormat::pcm32; return true;
    case SF_FORMAT_FLOAT: sample = SampleFormat::float32; return true;
    case SF_FORMAT_DOUBLE: sample = SampleFormat::float64; return true;
    default: return false;
    }
}

int sndfileFormat(const AudioFormat& format) {
    int major = SF_FORMAT_WAV;
    if (format.container == Container::aiff)
        major = SF_FORMAT_AIFF;
    else if (format.container == Container::flac)
        major = SF_FORMAT_FLAC;
    int sub = SF_FORMAT_PCM_24;
    switch (format.sample) {
    case SampleFormat::pcm16: sub = SF_FORMAT_PCM_16; break;
    case SampleFormat::pcm24: sub = SF_FORMAT_PCM_24; break;
    case SampleFormat::pcm32: sub = SF_FORMAT_PCM_32; break;
    case SampleFormat::float32: sub = SF_FORMAT_FLOAT; break;
    case SampleFormat::float64: sub = SF_FORMAT_DOUBLE; break;
    }
    return major | sub;
}

class SndfileReader final : public AudioReader {
public:
    SndfileReader(std::unique_ptr<SndfileSource> bytes, SndfileHandle handle, AudioFileInfo info)
        : source(std::move(bytes)), file(std::move(handle)) {
        fileInfo = info;
    }

    std::int64_t read(double* interleaved, std::int64_t frames) override {
        const sf_count_t got = sf_readf_double(file.get(), interleaved, frames);
        if (got < frames && sf_error(file.get()) != SF_ERR_NO_ERROR)
            return -1;
        return got;
    }

    bool seek(std::int64_t frame) override {
        return frame >= 0 && frame <= fileInfo.frames && sf_seek(file.get(), frame, SEEK_SET) == frame;
    }

private:
    std::unique_ptr<SndfileSource> source; // outlives the handle that reads it
    SndfileHandle file;
};

// What libsndfile reads of a WAV file: a header of our own around the format chunk that
// the header rules checked, then the data chunk's bytes and nothing after them. Whatever
// else the file holds (metadata, or bytes that the library's own chunk parser would take
// for a second data chunk) never reaches it, so that it reads the samples those rules
// found, where they found them.
std::vector<unsigned char> wavHeaderFor(const AudioHeader& header) {
    std::vector<unsigned char> bytes;
    bytes.reserve(80 + header.formatChunk.size());
    const bool be = header.bigEndian;
    const auto put = [&](std::uint64_t value, int count) {
        for (int i = 0; i < count; ++i)
            bytes.push_back(static_cast<unsigned char>(value >> (8 * (be ? count - 1 - i : i))));
    };
    const auto tag = [&](const char* id) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<unsigned char>(id[i]));
    };
    const std::uint64_t formatBytes = header.formatChunk.size();
    const std::uint64_t afterSize = 4 + 8 + formatBytes + (formatBytes & 1) + 8; // from "WAVE" to the samples
    const bool rf64 = !be && header.dataBytes > 0xFFFFFFFFull - afterSize;
    if (rf64) {
        tag("RF64");
        put(0xFFFFFFFF, 4);
        tag("WAVE");
        tag("ds64");
        put(28, 4);
        put(afterSize + 36 + header.dataBytes, 8); // the RIFF size, ds64 included
        put(header.dataBytes, 8);
        put(0, 8);
        put(0, 4);
    } else {
        tag(be ? "RIFX" : "RIFF");
        put(std::min<std::uint64_t>(afterSize + header.dataBytes, 0xFFFFFFFF), 4);
        tag("WAVE");
    }
    tag("fmt ");
    put(formatBytes, 4);
    bytes.insert(bytes.end(), header.formatChunk.begin(), header.formatChunk.end());
    if (formatBytes & 1)
        bytes.push_back(0);
    tag("data");
    put(rf64 ? 0xFFFFFFFF : header.dataBytes, 4);
    return bytes;
}

// STREAMINFO's 36-bit frame count as the five bytes that hold it (the first keeps the
// four bits before the count, which belong to the sample size).
std::array<unsigned char, 5> flacTotalBytes(unsigned char first, std::uint64_t frames) {
    return {static_cast<unsigned char>((first & 0xF0) | ((frames >> 32) & 0x0F)), static_cast<unsigned char>(frames >> 24),
            static_cast<unsigned char>(frames >> 16), static_cast<unsigned char>(frames >> 8),
            static_cast<unsigned char>(frames)};
}

// The frames a FLAC stream holds, read by its frames rather than its header: libsndfile
// takes STREAMINFO's count as the end (reading stops there, dropping the rest of a longer
// stream) and reports a count left open (0, which the format allows) as its largest
// count. Shown the count as open, it decodes to the stream's end; a stream with a count is
// probed just past it and decoded whole only when it goes on. What the stream holds is
// then laid over the count, so that the reading handle knows its length (seeks included).
// A stream shorter than its count keeps the count: reading it stops short, as for any
// truncated file. frames is what the renderer reads.
bool flacFrames(SndfileSource& source, const AudioHeader& header, unsigned char totalFirst, std::int64_t& frames,
                std::string& error) {
    const std::int64_t declared = header.declaredFrames.value_or(0);
    const auto open = flacTotalBytes(totalFirst, 0);
    source.overlay(header.flacTotalAt, open.data(), open.size());
    auto decoder = [&]() {
        SF_INFO info{};
        SndfileHandle handle = source.open(info);
        if (!handle)
            error = sf_strerror(nullptr);
        return handle;
    };
    bool goesOn = declared == 0;
    if (!goesOn) {
        SndfileHandle probe = decoder();
        if (!probe)
            return false;
        double frame[8]; // FLAC has at most 8 channels
        goesOn = sf_seek(probe.get(), declared, SEEK_SET) == declared && sf_readf_double(probe.get(), frame, 1) == 1;
    }
    std::int64_t held = declared;
    if (goesOn) {
        SndfileHandle whole = decoder();
        if (!whole)
            return false;
        std::vector<double> block(std::size_t{16384} * static_cast<std::size_t>(header.channels));
        held = 0;
        for (sf_count_t got; (got = sf_readf_double(whole.get(), block.data(), 16384)) > 0;)
            held += got;
    }
    frames = std::max(held, declared);
    constexpr std::int64_t countable = std::int64_t{1} << 36;
    if (frames == declared && declared > 0) {
        source.overlay(0, nullptr, 0); // the header's own count holds
    } else if (frames < countable) {
        const auto count = flacTotalBytes(totalFirst, static_cast<std::uint64_t>(frames));
        source.overlay(header.flacTotalAt, count.data(), count.size());
    }
    return true;
}

class SndfileWriter final : public AudioWriter {
public:
    SndfileWriter(SndfileHandle handle, int channels, int bits) : file(std::move(handle)), channels(channels), bits(bits) {}

    bool write(const double* interleaved, std::int64_t frames) override {
        if (bits == 0)
            return sf_writef_double(file.get(), interleaved, frames) == frames;
        // libsndfile's own rounding differs with clipping on (it rounds down); hand it values
        // already on the grid, which it converts exactly.
        grid.resize(static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels));
        const double step = std::ldexp(1.0, 1 - bits);
        for (std::size_t i = 0; i < grid.size(); ++i)
            grid[i] = static_cast<double>(quantiseSample(interleaved[i], bits)) * step;
        return sf_writef_double(file.get(), grid.data(), frames) == frames;
    }

    bool finish() override {
        sf_write_sync(file.get());
        return sf_close(file.release()) == 0;
    }

private:
    SndfileHandle file;
    int channels;
    int bits;
    std::vector<double> grid;
};

} // namespace

std::unique_ptr<AudioReader> openAudioReader(const std::filesystem::path& path, std::string& error) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        error = "no such file";
        return nullptr;
    }
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = "not a regular file";
        return nullptr;
    }
    auto stream = std::make_unique<std::ifstream>(path, std::ios::binary);
    if (!*stream) {
        error = "cannot open the file for reading";
        return nullptr;
    }
    return openAudioReader(std::move(stream), error);
}

std::unique_ptr<AudioReader> openAudioReader(std::unique_ptr<std::istream> stream, std::string& error) {
    AudioHeader header;
    if (!readAudioHeader(*stream, header, error))
        return nullptr;
    unsigned char totalFirst = 0;
    if (header.kind == HeaderKind::flac) {
        stream->seekg(static_cast<std::streamoff>(header.flacTotalAt));
        totalFirst = static_cast<unsigned char>(stream->get());
    }
    std::unique_ptr<SndfileSource> source;
    if (header.kind == HeaderKind::wav) {
        const std::uint64_t held = std::min(header.dataBytes, header.fileBytes - header.dataOffset);
        source = std::make_unique<SndfileSource>(std::move(stream), wavHeaderFor(header), header.dataOffset,
                                                 header.dataOffset + held);
    } else {
        source = std::make_unique<SndfileSource>(std::move(stream), std::vector<unsigned char>{}, header.start,
                                                 header.fileBytes);
    }
    std::int64_t flacStreamFrames = 0;
    if (header.kind == HeaderKind::flac && !flacFrames(*source, header, totalFirst, flacStreamFrames, error))
        return nullptr;
    SF_INFO sfInfo{};
    SndfileHandle file = source->open(sfInfo);
    if (!file) {
        error = sf_strerror(nullptr);
        return nullptr;
    }
    AudioFileInfo info;
    // A container the header rules did not check never reaches the renderer.
    if (!containerOf(sfInfo.format, info.format.container) || header.kind == HeaderKind::other) {
        error = "unsupported file type (the renderer reads WAV, AIFF and FLAC)";
        return nullptr;
    }
    info.otherSample = !sampleFormatOf(sfInfo.format, info.format.sample);
    // The rate as the header gives it: libsndfile turns large AIFF rates into others.
    info.sampleRate = header.sampleRate;
    info.channels = sfInfo.channels;
    if (header.kind == HeaderKind::flac) {
        info.frames = flacStreamFrames;
    } else {
        // libsndfile counts the frames a truncated WAV or AIFF file still holds; the
        // header's promise is what the file should have, and reading stops short of it.
        info.frames = std::max<std::int64_t>(sfInfo.frames, header.declaredFrames.value_or(0));
    }
    return std::make_unique<SndfileReader>(std::move(source), std::move(file), info);
}

bool canWriteFormat(const AudioFormat& format, std::string& error) {
    SF_INFO probe{};
    probe.samplerate = 48000;
    probe.channels = 2;
    probe.format = sndfileFormat(format);
    if (sf_format_check(&probe))
        return true;
    error = containerName(format.container) + " files cannot hold " + sampleFormatName(format.sample) + " samples";
    return false;
}

namespace {

// Opens the file for writing with open(sfInfo); nullptr with the reason in error.
template <typename Open>
std::unique_ptr<AudioWriter> createWriter(Open open, int sampleRate, int channels, const AudioFormat& format,
                                          std::string& error) {
    if (!canWriteFormat(format, error))
        return nullptr;
    SF_INFO sfInfo{};
    sfInfo.samplerate = sampleRate;
    sfInfo.channels = channels;
    sfInfo.format = sndfileFormat(format);
    SndfileHandle file(open(sfInfo));
    if (!file) {
        error = sf_strerror(nullptr);
        return nullptr;
    }
    // Integer formats clip at full scale instead of wrapping round.
    sf_command(file.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
    return std::make_unique<SndfileWriter>(std::move(file), channels, pcmBits(format.sample));
}

} // namespace

std::unique_ptr<AudioWriter> createAudioWriter(const std::filesystem::path& path, int sampleRate, int channels,
                                               const AudioFormat& format, std::string& error) {
    return createWriter([&](SF_INFO& sfInfo) { return openByName(path, SFM_WRITE, sfInfo); }, sampleRate,
                        channels, format, error);
}

std::unique_ptr<AudioWriter> createAudioWriter(int descriptor, int sampleRate, int channels, const AudioFormat& format,
                                               std::string& error) {
    return createWriter([&](SF_INFO& sfInfo) { return sf_open_fd(descriptor, SFM_WRITE, &sfInfo, SF_FALSE); },
                        sampleRate, channels, format, error);
}

} // namespace norvikrender
