#pragma once

#include <sndfile.h>

#include <array>
#include <cstdint>
#include <istream>
#include <memory>

namespace norvikrender {

struct SndfileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndfileHandle = std::unique_ptr<SNDFILE, SndfileCloser>;

// A file's bytes for libsndfile (its virtual I/O) from a stream that the header was read
// from, so that the library reads the very file that was checked. The library sees the
// stream from `start` on, the container's first byte: it skips ID3 tags before a container
// itself only in files it opens by name (through virtual I/O it then reads from the wrong
// places). A few bytes can be laid over the stream's own (the FLAC frame count), which
// libsndfile then reads instead; the stream is never written. Opened handles refer to this
// object, which must outlive them. Offsets here count from the stream's first byte.
class SndfileSource {
public:
    SndfileSource(std::unique_ptr<std::istream> stream, std::uint64_t start, std::uint64_t end);

    // A new read handle from the first byte, or nullptr (sf_strerror(nullptr) says why).
    SndfileHandle open(SF_INFO& info);

    // The bytes at offset read as `bytes` from now on (at most 8; count 0 removes them).
    void overlay(std::uint64_t offset, const unsigned char* bytes, std::size_t count);

private:
    static sf_count_t length(void* self);
    static sf_count_t seek(sf_count_t offset, int whence, void* self);
    static sf_count_t read(void* buffer, sf_count_t count, void* self);
    static sf_count_t write(const void* buffer, sf_count_t count, void* self);
    static sf_count_t tell(void* self);

    std::unique_ptr<std::istream> stream;
    std::uint64_t start;
    std::uint64_t size; // from start
    std::uint64_t position = 0; // from start
    std::uint64_t streamAt = ~std::uint64_t{0}; // where the stream stands (from start), when known
    std::uint64_t overlayAt = 0; // from start
    std::array<unsigned char, 8> overlayBytes{};
    std::size_t overlayCount = 0;
};

} // namespace norvikrender
