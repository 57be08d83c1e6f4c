#include "render/sndfile_source.h"

#include <algorithm>
#include <cstring>

namespace norvikrender {

SndfileSource::SndfileSource(std::unique_ptr<std::istream> stream, std::uint64_t start, std::uint64_t end)
    : stream(std::move(stream)), start(start), size(end > start ? end - start : 0) {}

SndfileHandle SndfileSource::open(SF_INFO& info) {
    static SF_VIRTUAL_IO io = {&SndfileSource::length, &SndfileSource::seek, &SndfileSource::read,
                               &SndfileSource::write, &SndfileSource::tell};
    position = 0;
    return SndfileHandle(sf_open_virtual(&io, SFM_READ, &info, this));
}

void SndfileSource::overlay(std::uint64_t offset, const unsigned char* bytes, std::size_t count) {
    overlayAt = offset - std::min(offset, start);
    overlayCount = std::min(count, overlayBytes.size());
    if (overlayCount > 0)
        std::memcpy(overlayBytes.data(), bytes, overlayCount);
}

sf_count_t SndfileSource::length(void* self) { return static_cast<sf_count_t>(static_cast<SndfileSource*>(self)->size); }

sf_count_t SndfileSource::seek(sf_count_t offset, int whence, void* self) {
    auto& source = *static_cast<SndfileSource*>(self);
    sf_count_t from = 0;
    if (whence == SEEK_CUR)
        from = static_cast<sf_count_t>(source.position);
    else if (whence == SEEK_END)
        from = static_cast<sf_count_t>(source.size);
    else if (whence != SEEK_SET)
        return -1;
    // Both within [0, 2^62] or so: files are far smaller than the arithmetic's range.
    if (offset < -from || offset > static_cast<sf_count_t>(std::uint64_t{1} << 62))
        return -1;
    source.position = static_cast<std::uint64_t>(from + offset);
    return static_cast<sf_count_t>(source.position);
}

sf_count_t SndfileSource::read(void* buffer, sf_count_t count, void* self) {
    auto& source = *static_cast<SndfileSource*>(self);
    if (count <= 0 || source.position >= source.size)
        return 0;
    const std::uint64_t wanted = std::min<std::uint64_t>(static_cast<std::uint64_t>(count), source.size - source.position);
    std::istream& stream = *source.stream;
    if (source.streamAt != source.position) {
        stream.clear();
        stream.seekg(static_cast<std::streamoff>(source.start + source.position));
    }
    auto* out = static_cast<unsigned char*>(buffer);
    stream.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(wanted));
    const auto got = static_cast<std::uint64_t>(std::max<std::streamsize>(stream.gcount(), 0));
    source.streamAt = stream ? source.position + got : ~std::uint64_t{0};
    // The overlay's bytes that fall within what was read.
    for (std::size_t i = 0; i < source.overlayCount; ++i) {
        const std::uint64_t at = source.overlayAt + i;
        if (at >= source.position && at < source.position + got)
            out[at - source.position] = source.overlayBytes[i];
    }
    source.position += got;
    return static_cast<sf_count_t>(got);
}

sf_count_t SndfileSource::write(const void*, sf_count_t, void*) { return 0; }

sf_count_t SndfileSource::tell(void* self) { return static_cast<sf_count_t>(static_cast<SndfileSource*>(self)->position); }

} // namespace norvikrender
