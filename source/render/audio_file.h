#pragma once

#include <cstdint>
#include <filesystem>
#include <istream>
#include <memory>
#include <string>

namespace norvikrender {

// The sample rates the renderer takes.
constexpr int minSampleRate = 8000;
constexpr int maxSampleRate = 384000;

// File containers the renderer reads and writes.
enum class Container { wav, aiff, flac };

// How samples are stored in a file.
enum class SampleFormat { pcm16, pcm24, pcm32, float32, float64 };

struct AudioFormat {
    Container container = Container::wav;
    SampleFormat sample = SampleFormat::pcm24;
};

struct AudioFileInfo {
    int sampleRate = 0;
    int channels = 0;
    std::int64_t frames = 0; // what the header promises; a shorter file fails when read
    AudioFormat format;      // format.sample is meaningless when otherSample is set
    bool otherSample = false; // samples in none of SampleFormat's formats (8-bit, companded, ADPCM)
};

std::string containerName(Container container);
std::string sampleFormatName(SampleFormat sample);

// The container named by the file's extension (.wav, .aif, .aiff, .flac, any case), or
// false when the extension names none of them.
bool containerFromExtension(const std::filesystem::path& path, Container& container);

// Whether a container can hold a sample format: WAV and AIFF hold all five, FLAC 16 and
// 24-bit PCM only.
bool containerHolds(Container container, SampleFormat sample);

// The format a render writes to output: the container its extension names (otherwise the
// input's), 32-bit float when asked for (floatOutput), else PCM of pcmBits when asked for
// (16, 24 or 32; 0 for none), else the input's sample format where that container holds it,
// else the container's own fallback: 32-bit float for WAV and AIFF, which holds every value
// of the formats outside our list exactly, and 24-bit PCM for FLAC, which holds no float.
// Whether the container takes what was asked for is canWriteFormat's answer (FLAC holds no
// 32-bit PCM).
AudioFormat outputFormatFor(const AudioFileInfo& input, const std::filesystem::path& output, bool floatOutput,
                            int pcmBits);

// Reads an audio file as interleaved doubles: integer samples are scaled by 2^-(bits-1),
// so full scale is [-1, 1).
class AudioReader {
public:
    virtual ~AudioReader() = default;
    const AudioFileInfo& info() const { return fileInfo; }
    // Reads up to frames frames into interleaved; returns how many were read (0 at the end),
    // or -1 on a read error.
    virtual std::int64_t read(double* interleaved, std::int64_t frames) = 0;
    // Moves to frame (0 to info().frames) so that the next read starts there; false when
    // this reader cannot seek or the file refuses.
    virtual bool seek(std::int64_t /*frame*/) { return false; }

protected:
    AudioFileInfo fileInfo;
};

// Writes interleaved doubles. Integer formats round to the nearest step of 2^-(bits-1)
// and clip to the format's range, the exact inverse of AudioReader's scaling, so that a
// file read and written unchanged keeps every sample.
class AudioWriter {
public:
    virtual ~AudioWriter() = default;
    // False on a write error.
    virtual bool write(const double* interleaved, std::int64_t frames) = 0;
    // Completes the file (headers, sizes) and closes it; false on any error.
    virtual bool finish() = 0;
};

// The file at path, or nullptr with the reason in error. Both builds check the header by
// the rules of readAudioHeader (audio_header.h) before libsndfile reads any of it, and
// read the file through the one stream opened here.
std::unique_ptr<AudioReader> openAudioReader(const std::filesystem::path& path, std::string& error);

// The same over any seekable stream holding a file's bytes, which the reader keeps.
std::unique_ptr<AudioReader> openAudioReader(std::unique_ptr<std::istream> stream, std::string& error);

// Whether this build can write the format; the reason in error when not.
bool canWriteFormat(const AudioFormat& format, std::string& error);

// A new file at path (replaced if present), or nullptr with the reason in error.
std::unique_ptr<AudioWriter> createAudioWriter(const std::filesystem::path& path, int sampleRate, int channels,
                                               const AudioFormat& format, std::string& error);

// The same into an empty file already open for reading and writing as a C runtime
// descriptor (a PendingFile's), written from its start. The writer never closes descriptor.
std::unique_ptr<AudioWriter> createAudioWriter(int descriptor, int sampleRate, int channels, const AudioFormat& format,
                                               std::string& error);

} // namespace norvikrender
