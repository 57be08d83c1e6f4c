#include "render/audio_header.h"

#include "render/audio_file.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

namespace norvikrender {

namespace {

std::uint64_t number(const unsigned char* p, int count, bool bigEndian) {
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | p[bigEndian ? i : count - 1 - i];
    return value;
}

bool readAt(std::istream& file, std::uint64_t offset, unsigned char* out, std::size_t count) {
    file.clear();
    file.seekg(static_cast<std::streamoff>(offset));
    return file && file.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(count)) &&
           static_cast<std::size_t>(file.gcount()) == count;
}

bool sameId(const unsigned char* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

std::string rateRefusal(const std::string& where, const std::string& stored) {
    return where + " gives the sample rate as " + stored + " Hz; the renderer takes " +
           std::to_string(minSampleRate) + " to " + std::to_string(maxSampleRate) + " Hz";
}

// A stored rate as the header's integer field holds it: whole Hz, 1 to 2^31 - 1.
bool takeRate(std::uint64_t stored, const std::string& where, AudioHeader& header, std::string& error) {
    if (stored == 0 || stored > static_cast<std::uint64_t>(INT_MAX)) {
        error = rateRefusal(where, std::to_string(stored));
        return false;
    }
    header.sampleRate = static_cast<int>(stored);
    return true;
}

// The 80-bit extended number of an AIFF COMM chunk: sign, 15-bit exponent biased by
// 16383, a 64-bit mantissa whose top bit is the explicit integer bit. Exponent 0x7FFF
// holds infinities and NaNs; a nonzero exponent with the integer bit clear is an
// "unnormal", which no writer makes and which x87 arithmetic refuses as invalid.
bool takeExtendedRate(const unsigned char* p, AudioHeader& header, std::string& error) {
    const bool negative = (p[0] & 0x80) != 0;
    const int exponent = (p[0] & 0x7F) << 8 | p[1];
    const std::uint64_t mantissa = number(p + 2, 8, true);
    const char* invalid = nullptr;
    if (exponent == 0x7FFF)
        invalid = (mantissa << 1) == 0 ? "infinite" : "not a number";
    else if (exponent != 0 && (mantissa >> 63) == 0)
        invalid = "an 80-bit number without its integer bit";
    if (invalid) {
        error = std::string("the AIFF COMM chunk holds no valid sample rate (") + invalid + ")";
        return false;
    }
    // Exact: the mantissa fits a long double's 64 bits (80-bit on every build).
    long double value = std::ldexp(static_cast<long double>(mantissa), (exponent == 0 ? 1 : exponent) - 16383 - 63);
    if (negative)
        value = -value;
    if (value >= 1 && value <= INT_MAX && value == std::floor(value)) {
        header.sampleRate = static_cast<int>(value);
        return true;
    }
    // A fractional rate is refused too: rendering it at a whole rate would change its pitch.
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    error = rateRefusal("the AIFF COMM chunk", std::string(text, end));
    return false;
}

// Bytes a sample takes in a frame of a format whose frames all have one size, or 0 when
// the format has no such frames (compressed) or the header gives a size it cannot have.
std::uint64_t fixedSampleBytes(std::uint16_t tag, int bits) {
    switch (tag) {
    case wavFormatPcm: return bits >= 1 ? (static_cast<std::uint64_t>(bits) + 7) / 8 : 0;
    case wavFormatFloat: return bits == 32 || bits == 64 ? static_cast<std::uint64_t>(bits) / 8 : 0;
    case wavFormatAlaw:
    case wavFormatMulaw: return bits == 8 ? 1 : 0;
    default: return 0;
    }
}

bool fixedFrameFormat(std::uint16_t tag) {
    return tag == wavFormatPcm || tag == wavFormatFloat || tag == wavFormatAlaw || tag == wavFormatMulaw;
}

std::string guidText(const unsigned char* g, bool bigEndian) {
    static const char digits[] = "0123456789abcdef";
    std::string text = "{";
    auto hex = [&](std::uint64_t value, int count) {
        for (int i = count - 1; i >= 0; --i)
            text.push_back(digits[(value >> (4 * i)) & 0xF]);
    };
    hex(number(g, 4, bigEndian), 8);
    text.push_back('-');
    hex(number(g + 4, 2, bigEndian), 4);
    text.push_back('-');
    hex(number(g + 6, 2, bigEndian), 4);
    text.push_back('-');
    for (int i = 8; i < 16; ++i) {
        if (i == 10)
            text.push_back('-');
        hex(g[i], 2);
    }
    return text + "}";
}

// The format chunk's body (at least 16 bytes read, 40 when size allows).
bool readFormat(const unsigned char* fmt, std::uint64_t size, AudioHeader& header, std::string& error) {
    const bool be = header.bigEndian;
    std::uint16_t tag = static_cast<std::uint16_t>(number(fmt, 2, be));
    const auto channels = number(fmt + 2, 2, be);
    header.blockAlign = static_cast<std::uint16_t>(number(fmt + 12, 2, be));
    header.bits = static_cast<int>(number(fmt + 14, 2, be));
    if (tag == wavFormatExtensible) {
        if (size < 40) {
            error = "the WAV format chunk is damaged (its extensible header is cut short)";
            return false;
        }
        // KSDATAFORMAT_SUBTYPE_*: the format tag in the first field, then a base that every
        // standard sub-format shares.
        static const unsigned char base[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        const unsigned char* guid = fmt + 24;
        unsigned char expected[12];
        std::memcpy(expected, base, sizeof base);
        if (be) {
            std::swap(expected[0], expected[1]);
            std::swap(expected[2], expected[3]);
        }
        const std::uint64_t subTag = number(guid, 4, be);
        if (subTag > 0xFFFF || std::memcmp(guid + 4, expected, sizeof expected) != 0) {
            error = "the WAV format chunk names a sub-format that is none of the standard ones (" + guidText(guid, be) + ")";
            return false;
        }
        tag = static_cast<std::uint16_t>(subTag);
    }
    header.formatTag = tag;
    if (channels == 0) {
        error = "the WAV format chunk gives 0 channels";
        return false;
    }
    header.channels = static_cast<int>(channels);
    if (!takeRate(number(fmt + 4, 4, be), "the WAV format chunk", header, error))
        return false;
    if (!fixedFrameFormat(tag))
        return true; // compressed: its blocks are the library's business
    const std::uint64_t sampleBytes = fixedSampleBytes(tag, header.bits);
    if (sampleBytes == 0) {
        const char* kind = tag == wavFormatFloat ? "IEEE float samples of " : tag == wavFormatPcm ? "PCM samples of "
                                                                                                 : "companded samples of ";
        const char* rule = tag == wavFormatFloat ? " (they have 32 or 64)" : tag == wavFormatPcm ? "" : " (they have 8)";
        error = std::string("the WAV format chunk gives ") + kind + std::to_string(header.bits) + " bits" + rule;
        return false;
    }
    const std::uint64_t frameBytes = sampleBytes * channels;
    if (header.blockAlign != frameBytes) {
        error = "the WAV format chunk's block align is " + std::to_string(header.blockAlign) + " bytes, but " +
                std::to_string(channels) + " channels of " + std::to_string(header.bits) + "-bit samples take " +
                std::to_string(frameBytes);
        return false;
    }
    return true;
}

// RF64 sizes beyond this are no file's: refusing them keeps every frame count far from
// the limits of 64-bit arithmetic.
constexpr std::uint64_t largestDataBytes = std::uint64_t{1} << 62;

bool readWav(std::istream& file, AudioHeader& header, std::string& error) {
    const bool be = header.bigEndian;
    std::optional<std::uint64_t> ds64DataBytes;
    bool haveFormat = false, haveData = false;
    std::uint64_t at = header.start + 12;
    while (header.fileBytes >= at + 8) {
        unsigned char head[8];
        if (!readAt(file, at, head, 8))
            break;
        const std::uint64_t size = number(head + 4, 4, be);
        const std::uint64_t body = at + 8;
        std::uint64_t next = body + size + (size & 1);
        if (sameId(head, "ds64") && header.rf64 && !haveData) {
            unsigned char ds64[16];
            if (size < 16 || !readAt(file, body, ds64, 16)) {
                error = "the RF64 ds64 chunk is damaged";
                return false;
            }
            ds64DataBytes = number(ds64 + 8, 8, be);
            if (*ds64DataBytes >= largestDataBytes) {
                error = "the RF64 ds64 chunk gives a data size of " + std::to_string(*ds64DataBytes) +
                        " bytes, more than any file holds";
                return false;
            }
        } else if (sameId(head, "fmt ")) {
            if (haveFormat) {
                error = "the WAV file has two format chunks";
                return false;
            }
            // WAVEFORMATEX: 18 bytes, then as many as its 16-bit cbSize says.
            constexpr std::uint64_t largestFormat = 18 + 0xFFFF;
            if (size < 16 || size > largestFormat) {
                error = "the WAV format chunk is damaged";
                return false;
            }
            std::vector<unsigned char> fmt(size < 40 ? 40 : size);
            if (!readAt(file, body, fmt.data(), size)) {
                error = "the WAV format chunk is damaged";
                return false;
            }
            if (!readFormat(fmt.data(), size, header, error))
                return false;
            fmt.resize(size);
            header.formatChunk = std::move(fmt);
            haveFormat = true;
        } else if (sameId(head, "data")) {
            if (haveData) {
                error = "the WAV file has two data chunks";
                return false;
            }
            if (!haveFormat) {
                error = "the WAV data chunk comes before its format";
                return false;
            }
            haveData = true;
            header.dataOffset = body;
            const std::uint64_t held = header.fileBytes - body;
            const bool fixed = fixedFrameFormat(header.formatTag);
            // An RF64 file's ds64 chunk holds the size (whatever the data chunk's own field says).
            const bool open = !ds64DataBytes && size == 0xFFFFFFFF;
            const char* field = ds64DataBytes ? "the RF64 ds64 chunk's data size" : "the WAV data chunk's size";
            header.dataBytes = ds64DataBytes ? *ds64DataBytes : size;
            if (open) {
                // Left open by a recorder that streams: the data runs to the end of the file.
                header.dataBytes = held;
                return true;
            }
            const std::uint64_t frameBytes = header.blockAlign > 0 ? header.blockAlign : 1;
            if (header.dataBytes == 0 && held >= frameBytes) {
                error = std::string(field) + " is 0, but " + std::to_string(held) +
                        " bytes follow the data chunk's header (a recording whose header was never completed?)";
                return false;
            }
            if (fixed)
                header.declaredFrames = static_cast<std::int64_t>(header.dataBytes / frameBytes);
            if (header.dataBytes > held)
                return true; // truncated: nothing after the data to look at
            next = body + header.dataBytes + (header.dataBytes & 1);
        }
        at = next;
    }
    if (!haveFormat) {
        error = "the WAV file has no format chunk";
        return false;
    }
    if (!haveData) {
        error = "the WAV file has no data chunk";
        return false;
    }
    return true;
}

bool readAiff(std::istream& file, AudioHeader& header, std::string& error) {
    header.bigEndian = true;
    std::uint64_t at = header.start + 12;
    while (header.fileBytes >= at + 8) {
        unsigned char head[8];
        if (!readAt(file, at, head, 8))
            break;
        const std::uint64_t size = number(head + 4, 4, true);
        if (sameId(head, "COMM")) {
            unsigned char comm[18];
            if (size < 18 || !readAt(file, at + 8, comm, 18)) {
                error = "the AIFF COMM chunk is damaged";
                return false;
            }
            const auto channels = static_cast<std::int16_t>(number(comm, 2, true));
            if (channels < 1) {
                error = "the AIFF COMM chunk gives " + std::to_string(channels) + " channels";
                return false;
            }
            header.channels = channels;
            header.declaredFrames = static_cast<std::int64_t>(number(comm + 2, 4, true));
            header.bits = static_cast<std::int16_t>(number(comm + 6, 2, true));
            return takeExtendedRate(comm + 8, header, error);
        }
        at += 8 + size + (size & 1);
    }
    error = "the AIFF file has no COMM chunk";
    return false;
}

bool readFlac(std::istream& file, AudioHeader& header, std::string& error) {
    // "fLaC", then the first metadata block, which must be STREAMINFO (type 0, 34 bytes):
    // block sizes and frame sizes (10 bytes), then 20 bits of sample rate, 3 of channels - 1,
    // 5 of bits - 1 and 36 of total frames (0: not known), and the MD5 signature.
    unsigned char block[4 + 18];
    if (!readAt(file, header.start + 4, block, sizeof block) || (block[0] & 0x7F) != 0 || number(block + 1, 3, true) < 34) {
        error = "the FLAC file does not start with its STREAMINFO block";
        return false;
    }
    const unsigned char* info = block + 4;
    header.channels = ((info[12] >> 1) & 7) + 1;
    header.bits = ((info[12] & 1) << 4 | info[13] >> 4) + 1;
    header.flacTotalAt = header.start + 8 + 13;
    const std::uint64_t total = std::uint64_t(info[13] & 0x0F) << 32 | number(info + 14, 4, true);
    if (total > 0)
        header.declaredFrames = static_cast<std::int64_t>(total);
    return takeRate(std::uint64_t(info[10]) << 12 | std::uint64_t(info[11]) << 4 | info[12] >> 4,
                    "the FLAC STREAMINFO block", header, error);
}

} // namespace

bool readAudioHeader(std::istream& file, AudioHeader& header, std::string& error) {
    AudioHeader read;
    file.clear();
    file.seekg(0, std::ios::end);
    const auto end = file.tellg();
    read.fileBytes = end > 0 ? static_cast<std::uint64_t>(end) : 0;
    // ID3v2 tags before the container, as libsndfile skips them: "ID3", version, flags and
    // a size of four 7-bit bytes that leaves out the tag's 10-byte header.
    unsigned char head[12];
    while (readAt(file, read.start, head, 10) && std::memcmp(head, "ID3", 3) == 0)
        read.start += 10 + ((head[6] & 0x7Fu) << 21 | (head[7] & 0x7Fu) << 14 | (head[8] & 0x7Fu) << 7 | (head[9] & 0x7Fu));
    bool ok = true;
    if (readAt(file, read.start, head, 12)) {
        if (sameId(head + 8, "WAVE") && (sameId(head, "RIFF") || sameId(head, "RIFX") || sameId(head, "RF64"))) {
            read.kind = HeaderKind::wav;
            read.bigEndian = sameId(head, "RIFX");
            read.rf64 = sameId(head, "RF64");
            ok = readWav(file, read, error);
        } else if (sameId(head, "FORM") && (sameId(head + 8, "AIFF") || sameId(head + 8, "AIFC"))) {
            read.kind = HeaderKind::aiff;
            ok = readAiff(file, read, error);
        } else if (sameId(head, "fLaC")) {
            read.kind = HeaderKind::flac;
            ok = readFlac(file, read, error);
        }
    }
    file.clear();
    file.seekg(0);
    if (ok)
        header = read;
    return ok;
}

} // namespace norvikrender
