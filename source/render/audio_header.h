#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <vector>

namespace norvikrender {

// The header of an audio file, read by one set of rules in both builds before libsndfile
// (or our WAV codec, the second reader the tests check libsndfile against) sees the file,
// so that the builds and the codec take and refuse the same headers and agree on what
// they hold.
enum class HeaderKind {
    wav,  // RIFF, RIFX or RF64
    aiff, // AIFF or AIFF-C
    flac,
    other // none of them: left to the audio library, which refuses what the renderer does not read
};

// WAV format tags whose frames all have the same size.
constexpr std::uint16_t wavFormatPcm = 1;
constexpr std::uint16_t wavFormatFloat = 3;
constexpr std::uint16_t wavFormatAlaw = 6;
constexpr std::uint16_t wavFormatMulaw = 7;
constexpr std::uint16_t wavFormatExtensible = 0xFFFE;

struct AudioHeader {
    HeaderKind kind = HeaderKind::other;
    std::uint64_t fileBytes = 0;
    std::uint64_t start = 0; // the container's first byte, after any ID3v2 tags (which libraries skip)
    int sampleRate = 0;      // a whole number of Hz from 1 to 2^31 - 1: the rules refuse any other
    int channels = 0;        // at least 1
    int bits = 0;            // per sample, as the header gives them
    // The frames the header promises; empty when it does not say: a WAV data size left
    // open (0xFFFFFFFF), a compressed WAV format, a FLAC stream of open length (0).
    std::optional<std::int64_t> declaredFrames;

    // WAV only.
    bool bigEndian = false;     // RIFX
    bool rf64 = false;
    std::uint16_t formatTag = 0; // an extensible header's sub-format, resolved
    std::uint16_t blockAlign = 0;
    std::vector<unsigned char> formatChunk; // the format chunk's body as stored
    std::uint64_t dataOffset = 0; // the first byte of the samples
    // What the data chunk declares (RF64: its ds64 chunk), or, for a size left open, what
    // the file holds from dataOffset on; more than the file holds when it is truncated.
    std::uint64_t dataBytes = 0;

    // FLAC only: the byte whose low four bits start STREAMINFO's 36-bit count of frames.
    std::uint64_t flacTotalAt = 0;
};

// Reads and checks the header of the file in `file` (any seekable stream, read from its
// start). True with the header for a WAV, AIFF or FLAC file that keeps these rules, and for
// a file that is none of them (kind other); false with the reason in error otherwise:
// - every container: a sample rate that is a whole number of Hz from 1 to 2^31 - 1 (the
//   value the file stores is named otherwise; an AIFF rate must be a valid 80-bit number,
//   with its integer bit) and at least one channel;
// - WAV: one format chunk, one data chunk after it; an extensible header's sub-format GUID
//   is one of the standard ones in all 16 bytes; PCM, float, A-law and mu-law frames have
//   the block align that the channels and the sample size give (ceil(bits / 8) bytes a
//   sample; float 32 or 64 bits, companded 8); a data chunk whose size is 0 ends the file
//   (a header that was never completed after a recording is refused, naming its field,
//   instead of reading as empty or as whatever follows); a format chunk of at most the
//   18 + 65535 bytes its own size field can describe;
// - AIFF: a COMM chunk; FLAC: a STREAMINFO block first.
bool readAudioHeader(std::istream& file, AudioHeader& header, std::string& error);

} // namespace norvikrender
