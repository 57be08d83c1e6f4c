// Audio file headers as both builds read them: readAudioHeader, the one reader of WAV,
// AIFF and FLAC headers that both builds run before anything else sees the file; our WAV
// codec (openWavReader: the Windows build's reader until that build read through
// libsndfile, kept as a second, independent reader), which takes its header from it; and
// the libsndfile backend (openAudioReader over the same bytes). A refused header explains itself, and both readers refuse it with the same
// reason. An accepted one describes what the file holds: one or more channels at a whole
// rate, and the codec, where it decodes the format, reads as many frames as the header
// promises, no more, the same samples again after a seek back, and written out again in
// its own format reads back to the same samples. libsndfile agrees with the header on
// every file it reads, reads every file the codec reads that the renderer takes, and
// agrees with the codec on its rate, channels, sample format, frames and every sample.
#include "support/fuzz_check.h"

#include "render/audio_header.h"
#include "render/wav_codec.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

using namespace norvikrender;

std::unique_ptr<std::istream> streamOf(std::string bytes) {
    return std::make_unique<std::istringstream>(std::move(bytes), std::ios::binary);
}

// Every frame left, in reads of a few kilobytes.
std::vector<double> readAll(AudioReader& reader) {
    const auto channels = static_cast<std::size_t>(reader.info().channels);
    const auto chunk = static_cast<std::int64_t>(std::max<std::size_t>(1, 4096 / channels));
    std::vector<double> samples;
    std::vector<double> block(static_cast<std::size_t>(chunk) * channels);
    for (;;) {
        const std::int64_t got = reader.read(block.data(), chunk);
        FUZZ_CHECK(got >= 0 && got <= chunk);
        if (got == 0)
            return samples;
        samples.insert(samples.end(), block.begin(), block.begin() + got * static_cast<std::int64_t>(channels));
    }
}

bool sameSamples(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i]))) || std::signbit(a[i]) != std::signbit(b[i]))
            return false;
    return true;
}

// The samples written by the codec's writer in the given format, as the bytes of the file;
// empty when the header cannot hold the rate (the frame size always fits, as read).
std::string written(const AudioFileInfo& info, const std::vector<double>& samples) {
    const int descriptor = memfd_create("wav", 0);
    FUZZ_CHECK(descriptor >= 0);
    std::string error;
    auto writer = createWavWriter(descriptor, info.sampleRate, info.channels, info.format.sample, error);
    const int sampleBytes[] = {2, 3, 4, 4, 8}; // in the order of SampleFormat
    const std::uint64_t frameBytes =
        static_cast<std::uint64_t>(info.channels) * sampleBytes[static_cast<int>(info.format.sample)];
    if (static_cast<std::uint64_t>(info.sampleRate) * frameBytes > 0xFFFFFFFF) {
        FUZZ_CHECK(writer == nullptr && !error.empty());
        close(descriptor);
        return {};
    }
    FUZZ_CHECK(writer != nullptr);
    FUZZ_CHECK(writer->write(samples.data(), static_cast<std::int64_t>(samples.size()) / info.channels));
    FUZZ_CHECK(writer->finish());
    std::string bytes(static_cast<std::size_t>(lseek(descriptor, 0, SEEK_END)), '\0');
    FUZZ_CHECK(pread(descriptor, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()));
    close(descriptor);
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::istringstream headerStream(bytes, std::ios::binary);
    AudioHeader header;
    std::string headerError;
    const bool headerTaken = readAudioHeader(headerStream, header, headerError);

    std::string error, libraryError;
    auto reader = openWavReader(streamOf(bytes), error);
    // libsndfile parses far more containers than the renderer takes; the header reader
    // keeps the others from the renderer, so only its three containers go to the library.
    std::unique_ptr<AudioReader> library;
    if (!headerTaken || header.kind != HeaderKind::other)
        library = openAudioReader(streamOf(bytes), libraryError);
    if (!headerTaken) {
        FUZZ_CHECK(!headerError.empty());
        FUZZ_CHECK(reader == nullptr && error == headerError);
        FUZZ_CHECK(library == nullptr && libraryError == headerError);
        return 0;
    }
    if (header.kind != HeaderKind::other) {
        FUZZ_CHECK(header.channels >= 1 && header.sampleRate >= 1);
        FUZZ_CHECK(!header.declaredFrames || *header.declaredFrames >= 0);
    }
    if (library) {
        const AudioFileInfo& info = library->info();
        FUZZ_CHECK(info.channels == header.channels && info.sampleRate == header.sampleRate);
        FUZZ_CHECK(!header.declaredFrames || info.frames >= *header.declaredFrames);
    }
    if (!reader) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    const AudioFileInfo info = reader->info();
    FUZZ_CHECK(header.kind == HeaderKind::wav && !header.rf64 && !header.bigEndian);
    FUZZ_CHECK(info.channels == header.channels && info.sampleRate == header.sampleRate && info.frames >= 0);
    FUZZ_CHECK(info.format.container == Container::wav && !info.otherSample);
    if (header.declaredFrames)
        FUZZ_CHECK(*header.declaredFrames == info.frames);

    const std::vector<double> samples = readAll(*reader);
    const auto frames = static_cast<std::int64_t>(samples.size()) / info.channels;
    FUZZ_CHECK(frames <= info.frames);
    FUZZ_CHECK(reader->seek(0));
    FUZZ_CHECK(sameSamples(readAll(*reader), samples));
    FUZZ_CHECK(!reader->seek(-1) && !reader->seek(info.frames + 1));

    // What the Windows build renders, this one renders too: libsndfile sees no more of a
    // WAV file than the checked format chunk and the data. (Channel counts and rates the
    // renderer refuses in both builds, libsndfile may refuse with a reason of its own.)
    const bool renderable = info.channels <= 2 && info.sampleRate >= minSampleRate && info.sampleRate <= maxSampleRate;
    FUZZ_CHECK(library != nullptr || !renderable);
    if (library) {
        const AudioFileInfo& other = library->info();
        FUZZ_CHECK(other.frames == info.frames && other.format.sample == info.format.sample && !other.otherSample);
        FUZZ_CHECK(sameSamples(readAll(*library), samples));
    }

    const std::string copy = written(info, samples);
    if (copy.empty())
        return 0;
    auto again = openWavReader(streamOf(copy), error);
    FUZZ_CHECK(again != nullptr);
    FUZZ_CHECK(again->info().sampleRate == info.sampleRate && again->info().channels == info.channels);
    FUZZ_CHECK(again->info().format.sample == info.format.sample && again->info().frames == frames);
    FUZZ_CHECK(sameSamples(readAll(*again), samples));
    return 0;
}
