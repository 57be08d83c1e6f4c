/*
 * Feeds libsndfile's virtual I/O callbacks from one std::istream. The library sees a single run of
 * bytes, the prefix and then the chosen range of the stream; position counts in that run, and read
 * turns it into a stream offset for fromStream. The handles opened from one object share its
 * position, so opening another rewinds those already in use.
 */
#include "render/sndfile_source.h"

#include <algorithm>
#include <cstring>

namespace norvikrender {

// The parameter prefix has been moved from, so size is taken from this->prefix, which is declared,
// and so filled, before size. A range with to <= from adds nothing.
SndfileSource::SndfileSource(std::unique_ptr<std::istream> stream, std::vector<unsigned char> prefix,
                             std::uint64_t from, std::uint64_t to)
    : stream(std::move(stream)), prefix(std::move(prefix)), from(from),
      size(this->prefix.size() + (to > from ? to - from : 0)) {}

SndfileHandle SndfileSource::open(SF_INFO& info) {
    // One table serves every object, because each callback is handed its object as the last
    // argument.
    static SF_VIRTUAL_IO io = {&SndfileSource::length, &SndfileSource::seek, &SndfileSource::read,
                               &SndfileSource::write, &SndfileSource::tell};
    // sf_open_virtual already reads the header through the callbacks, so the rewind has to come
    // first.
    position = 0;
    return SndfileHandle(sf_open_virtual(&io, SFM_READ, &info, this));
}

void SndfileSource::overlay(std::uint64_t offset, const unsigned char* bytes, std::size_t count) {
    overlayAt = offset;
    // A count above 8 is cut to the array's size.
    overlayCount = std::min(count, overlayBytes.size());
    // With count 0 nothing is copied, so bytes may then be null.
    if (overlayCount > 0)
        std::memcpy(overlayBytes.data(), bytes, overlayCount);
}

std::uint64_t SndfileSource::fromStream(std::uint64_t at, unsigned char* out, std::uint64_t count) {
    if (streamAt != at) {
        // A short read leaves failbit set, and seekg does nothing until it is cleared.
        stream->clear();
        stream->seekg(static_cast<std::streamoff>(at));
    }
    stream->read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(count));
    const auto got = static_cast<std::uint64_t>(std::max<std::streamsize>(stream->gcount(), 0));
    // After a short read the place is unknown; this value matches no real offset, so the next call
    // seeks.
    streamAt = *stream ? at + got : ~std::uint64_t{0};
    // The overlay may be cut by either end of the read: laid at 18, a read of 4 bytes at 20 takes
    // its bytes 2 to 5.
    for (std::size_t i = 0; i < overlayCount; ++i) {
        const std::uint64_t byte = overlayAt + i;
        if (byte >= at && byte < at + got)
            out[byte - at] = overlayBytes[i];
    }
    return got;
}

sf_count_t SndfileSource::length(void* self) { return static_cast<sf_count_t>(static_cast<SndfileSource*>(self)->size); }

sf_count_t SndfileSource::seek(sf_count_t offset, int whence, void* self) {
    auto& source = *static_cast<SndfileSource*>(self);
    sf_count_t base = 0;
    if (whence == SEEK_CUR)
        base = static_cast<sf_count_t>(source.position);
    else if (whence == SEEK_END)
        base = static_cast<sf_count_t>(source.size);
    else if (whence != SEEK_SET)
        return -1;
    // Files are far smaller than 2^62 bytes: no sum here can leave the arithmetic's range.
    if (offset < -base || offset > static_cast<sf_count_t>(std::uint64_t{1} << 62))
        return -1;
    // The new position may lie past size; read then returns 0.
    source.position = static_cast<std::uint64_t>(base + offset);
    return static_cast<sf_count_t>(source.position);
}

sf_count_t SndfileSource::read(void* buffer, sf_count_t count, void* self) {
    auto& source = *static_cast<SndfileSource*>(self);
    if (count <= 0 || source.position >= source.size)
        return 0;
    auto* out = static_cast<unsigned char*>(buffer);
    std::uint64_t wanted = std::min<std::uint64_t>(static_cast<std::uint64_t>(count), source.size - source.position);
    std::uint64_t done = 0;
    if (source.position < source.prefix.size()) {
        done = std::min<std::uint64_t>(wanted, source.prefix.size() - source.position);
        std::memcpy(out, source.prefix.data() + source.position, static_cast<std::size_t>(done));
    }
    // With a prefix of 44 bytes, from 100 and position 40, a read of 10 takes 4 bytes from the
    // prefix and 6 from stream offset 100 + 40 + 4 - 44 = 100.
    if (done < wanted)
        done += source.fromStream(source.from + source.position + done - source.prefix.size(), out + done, wanted - done);
    source.position += done;
    return static_cast<sf_count_t>(done);
}

sf_count_t SndfileSource::write(const void*, sf_count_t, void*) { return 0; }

sf_count_t SndfileSource::tell(void* self) { return static_cast<sf_count_t>(static_cast<SndfileSource*>(self)->position); }

} // namespace norvikrender
