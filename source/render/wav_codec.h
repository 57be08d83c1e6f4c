#pragma once

#include "render/audio_file.h"

#include <istream>

namespace norvikrender {

// A WAV reader and writer of our own: PCM 16, 24 and 32 bit and IEEE float 32 and 64 bit,
// plain or WAVE_FORMAT_EXTENSIBLE headers, with the same sample scaling as the libsndfile
// backend. It was the Windows build's reader and writer until that build read through
// libsndfile as well; the renderer no longer uses it, and it stays as a second reader
// written independently of libsndfile, which the wav_file fuzz target and the codec's tests
// check libsndfile against. The reader takes the header as readAudioHeader
// (audio_header.h) reads and checks it for both builds.
std::unique_ptr<AudioReader> openWavReader(const std::filesystem::path& path, std::string& error);

// The same over any seekable stream (a file's bytes in memory, say), which the reader keeps.
std::unique_ptr<AudioReader> openWavReader(std::unique_ptr<std::istream> stream, std::string& error);

// Any sample format; the container must be WAV. Files are limited to 4 GiB of data, and to
// channel counts and rates whose frame size and bytes per second the header can hold.
std::unique_ptr<AudioWriter> createWavWriter(const std::filesystem::path& path, int sampleRate, int channels,
                                             SampleFormat sample, std::string& error);

// The same into an empty file open for reading and writing as a C runtime descriptor,
// which the writer leaves open.
std::unique_ptr<AudioWriter> createWavWriter(int descriptor, int sampleRate, int channels, SampleFormat sample,
                                             std::string& error);

} // namespace norvikrender
