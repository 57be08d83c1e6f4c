#pragma once

#include <sndfile.h>

#include <array>
#include <cstdint>
#include <istream>
#include <memory>
#include <vector>

namespace norvikrender {

struct SndfileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndfileHandle = std::unique_ptr<SNDFILE, SndfileCloser>;

// A file's bytes for libsndfile (its virtual I/O) from the stream its header was read
// from, so that the library reads the very file that was checked, and only the part of it
// that was: the library sees `prefix` (a header written in memory, or nothing), then the
// stream's bytes from `from` to `to`. A few bytes of the stream can be laid over with
// others (the FLAC frame count), which libsndfile then reads instead; the stream is never
// written. Opened handles refer to this object, which must outlive them.
class SndfileSource {
public:
    SndfileSource(std::unique_ptr<std::istream> stream, std::vector<unsigned char> prefix, std::uint64_t from,
                  std::uint64_t to);

    // A new read handle from the first byte, or nullptr (sf_strerror(nullptr) says why).
    SndfileHandle open(SF_INFO& info);

    // The stream's bytes at offset (counted from its first byte) read as `bytes` from now
    // on (at most 8; count 0 removes them).
    void overlay(std::uint64_t offset, const unsigned char* bytes, std::size_t count);

private:
    static sf_count_t length(void* self);
    static sf_count_t seek(sf_count_t offset, int whence, void* self);
    static sf_count_t read(void* buffer, sf_count_t count, void* self);
    static sf_count_t write(const void* buffer, sf_count_t count, void* self);
    static sf_count_t tell(void* self);

    // Bytes of the stream from its offset at into out; how many it holds.
    std::uint64_t fromStream(std::uint64_t at, unsigned char* out, std::uint64_t count);

    std::unique_ptr<std::istream> stream;
    std::vector<unsigned char> prefix;
    std::uint64_t from;
    std::uint64_t size;          // what libsndfile sees
    std::uint64_t position = 0;  // in what libsndfile sees
    std::uint64_t streamAt = ~std::uint64_t{0}; // where the stream stands, when known
    std::uint64_t overlayAt = 0;
    std::array<unsigned char, 8> overlayBytes{};
    std::size_t overlayCount = 0;
};

} // namespace norvikrender
