// Input headers, read by one set of rules in both builds before libsndfile or the WAV
// codec sees the file: what each header promises, and the headers both builds refuse
// (exit 2, naming the field) or read alike. The command tables run unchanged in the
// Windows build, where the codec reads the file.
#include "render_test_support.h"

#include "render/audio_header.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using namespace norvik::testing;

std::string le(std::uint64_t value, int bytes) {
    std::string text;
    for (int i = 0; i < bytes; ++i)
        text.push_back(static_cast<char>(value >> (8 * i)));
    return text;
}

std::string be(std::uint64_t value, int bytes) {
    std::string text;
    for (int i = bytes - 1; i >= 0; --i)
        text.push_back(static_cast<char>(value >> (8 * i)));
    return text;
}

// A chunk with its pad byte.
std::string chunk(const std::string& id, const std::string& body) {
    return id + le(body.size(), 4) + body + std::string(body.size() % 2, '\0');
}

std::string fmtBody(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t blockAlign,
                    std::uint16_t bits) {
    return le(tag, 2) + le(channels, 2) + le(rate, 4) + le(std::uint64_t{rate} * blockAlign, 4) + le(blockAlign, 2) +
           le(bits, 2);
}

// KSDATAFORMAT_SUBTYPE_PCM and its kin: the tag, then the base all of them share.
std::string standardGuid(std::uint32_t tag) {
    return le(tag, 4) + le(0, 2) + le(0x10, 2) + std::string("\x80\x00\x00\xAA\x00\x38\x9B\x71", 8);
}

std::string extensibleBody(const std::string& guid) {
    return fmtBody(0xFFFE, 2, 48000, 4, 16) + le(22, 2) + le(16, 2) + le(3, 4) + guid;
}

std::string riff(const std::string& chunks) { return "RIFF" + le(4 + chunks.size(), 4) + "WAVE" + chunks; }

// 100 frames of 16-bit stereo: a ramp, so that a frame read from the wrong place shows.
std::string frames16(int frames) {
    std::string bytes;
    for (int i = 0; i < 2 * frames; ++i)
        bytes += le(static_cast<std::uint16_t>(i * 97), 2);
    return bytes;
}

const std::string pcm16 = chunk("fmt ", fmtBody(1, 2, 48000, 4, 16));
const std::string audio = frames16(100);
const std::string data = chunk("data", audio);

// The frames each header promises, for the layouts libsndfile reads but our writers never
// make; each file ends after its header, as the scan needs no more.
TEST(AudioHeader, ReadsWhatEachHeaderPromises) {
    const std::string odd = chunk("LIST", "abc");
    const std::string aiffRate = be(0x400EAC44, 4) + std::string(6, '\0'); // 44100 as an 80-bit number
    const std::string id3 = "ID3" + std::string("\x04\x00\x00", 3) + std::string("\x00\x00\x01\x02", 4) +
                            std::string(130, 'x'); // 0x0102 as four 7-bit bytes: 130
    const struct {
        const char* name;
        std::string bytes;
        std::optional<std::int64_t> frames;
        norvikrender::HeaderKind kind = norvikrender::HeaderKind::wav;
        std::uint64_t dataOffset = 0; // 0: not checked
    } cases[] = {
        {"RIFF", "RIFF" + le(0, 4) + "WAVE" + pcm16 + "data" + le(400, 4), 100, {}, 44},
        {"chunk with a pad byte first", "RIFF" + le(0, 4) + "WAVE" + odd + pcm16 + "data" + le(402, 4), 100, {}, 56},
        {"ID3 tags first", id3 + id3 + "RIFF" + le(0, 4) + "WAVE" + pcm16 + "data" + le(400, 4), 100, {}, 44 + 280},
        {"size left open", "RIFF" + le(0, 4) + "WAVE" + pcm16 + "data" + le(0xFFFFFFFF, 4), std::nullopt},
        {"size zero at the end", "RIFF" + le(0, 4) + "WAVE" + pcm16 + "data" + le(0, 4), 0},
        {"RF64", "RF64" + le(0xFFFFFFFF, 4) + "WAVE" +
                     chunk("ds64", le(0, 8) + le(4000000000ull * 4, 8) + le(0, 8) + le(0, 4)) + pcm16 + "data" +
                     le(0xFFFFFFFF, 4),
         4000000000},
        {"RIFX", "RIFX" + be(0, 4) + "WAVE" + "fmt " + be(16, 4) + be(1, 2) + be(2, 2) + be(48000, 4) + be(192000, 4) +
                     be(4, 2) + be(16, 2) + "data" + be(40, 4),
         10},
        {"mu-law", "RIFF" + le(0, 4) + "WAVE" + chunk("fmt ", fmtBody(7, 2, 8000, 2, 8)) + "data" + le(400, 4), 200},
        {"ADPCM says nothing", "RIFF" + le(0, 4) + "WAVE" + chunk("fmt ", fmtBody(2, 2, 48000, 2048, 4)) + "data" +
                                   le(4096, 4),
         std::nullopt},
        {"AIFF", "FORM" + be(0, 4) + "AIFF" + "COMM" + be(18, 4) + be(2, 2) + be(44100, 4) + be(16, 2) + aiffRate +
                     "SSND" + be(8, 4),
         44100, norvikrender::HeaderKind::aiff},
        {"AIFF-C", "FORM" + be(0, 4) + "AIFC" + "FVER" + be(4, 4) + "abcd" + "COMM" + be(22, 4) + be(1, 2) + be(7, 4) +
                       be(16, 2) + aiffRate + "NONE",
         7, norvikrender::HeaderKind::aiff},
        {"neither", "OggS and more bytes", std::nullopt, norvikrender::HeaderKind::other},
    };
    for (const auto& c : cases) {
        std::istringstream stream(c.bytes);
        norvikrender::AudioHeader header;
        std::string error;
        ASSERT_TRUE(norvikrender::readAudioHeader(stream, header, error)) << c.name << ": " << error;
        EXPECT_EQ(header.kind, c.kind) << c.name;
        EXPECT_EQ(header.declaredFrames, c.frames) << c.name;
        if (c.dataOffset) {
            EXPECT_EQ(header.dataOffset, c.dataOffset) << c.name;
        }
    }
}

CommandResult renderProbe(const std::filesystem::path& input, const std::filesystem::path& output) {
    return runRender({"--module", text(probeModule()), "--quiet", text(input), text(output)});
}

void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

struct RefusedCase {
    const char* name;
    std::string bytes;
    std::string reason;
};

// Each is refused with exit 2 before anything is rendered, naming the file and what is wrong.
void expectRefused(const RefusedCase& c) {
    ScratchFolder folder;
    const auto input = folder / "in.wav";
    writeBytes(input, c.bytes);
    const auto result = renderProbe(input, folder / "out.wav");
    EXPECT_EQ(result.code, 2) << c.name << ": " << result.err;
    EXPECT_NE(result.err.find(text(input)), std::string::npos) << c.name << ": " << result.err;
    EXPECT_NE(result.err.find(c.reason), std::string::npos) << c.name << ": " << result.err;
    EXPECT_FALSE(std::filesystem::exists(folder / "out.wav")) << c.name;
}

// Headers that one build or the other used to read otherwise: the Windows codec took the
// last of two format chunks, both of two data chunks, a sub-format by its first two bytes
// and a data size of 0 as "to the end"; libsndfile read any block align (false
// truncations, 24-bit samples in 4-byte frames as packed), a data size of 0 as empty, and
// named no rate it refused.
TEST(InputHeaders, RefusedByBothBuildsNamingTheField) {
    std::string otherBase = standardGuid(1);
    otherBase[10] ^= 0x01;
    const std::string blockAlign = "the WAV format chunk's block align is ";
    const RefusedCase cases[] = {
        {"two format chunks that disagree", riff(pcm16 + chunk("fmt ", fmtBody(1, 1, 48000, 2, 16)) + data),
         "the WAV file has two format chunks"},
        {"a second format chunk after the data", riff(pcm16 + data + pcm16), "the WAV file has two format chunks"},
        {"two data chunks", riff(pcm16 + chunk("data", audio.substr(0, 200)) + chunk("data", audio.substr(200))),
         "the WAV file has two data chunks"},
        {"sub-format GUID wrong in its base", riff(chunk("fmt ", extensibleBody(otherBase)) + data),
         "the WAV format chunk names a sub-format that is none of the standard ones "
         "({00000001-0000-0010-8000-01aa00389b71})"},
        {"sub-format GUID wrong in its tag's upper half",
         riff(chunk("fmt ", extensibleBody(standardGuid(0x00010001))) + data), "none of the standard ones"},
        {"block align 0", riff(chunk("fmt ", fmtBody(1, 2, 48000, 0, 16)) + data),
         blockAlign + "0 bytes, but 2 channels of 16-bit samples take 4"},
        {"block align 1", riff(chunk("fmt ", fmtBody(1, 2, 48000, 1, 16)) + data), blockAlign + "1 bytes"},
        {"block align 3", riff(chunk("fmt ", fmtBody(1, 2, 48000, 3, 16)) + data), blockAlign + "3 bytes"},
        {"block align 8", riff(chunk("fmt ", fmtBody(1, 2, 48000, 8, 16)) + data), blockAlign + "8 bytes"},
        {"block align 65535", riff(chunk("fmt ", fmtBody(1, 2, 48000, 65535, 16)) + data), blockAlign + "65535 bytes"},
        {"24-bit samples in 4-byte frames", riff(chunk("fmt ", fmtBody(1, 2, 48000, 8, 24)) + data),
         blockAlign + "8 bytes, but 2 channels of 24-bit samples take 6"},
        {"float samples of 24 bits", riff(chunk("fmt ", fmtBody(3, 2, 48000, 6, 24)) + data),
         "the WAV format chunk gives IEEE float samples of 24 bits (they have 32 or 64)"},
        {"no channels", riff(chunk("fmt ", fmtBody(1, 0, 48000, 0, 16)) + data),
         "the WAV format chunk gives 0 channels"},
        {"data size 0 with audio after it", riff(pcm16 + "data" + le(0, 4) + audio),
         "the WAV data chunk's size is 0, but 400 bytes follow the data chunk's header"},
        {"rate 0", riff(chunk("fmt ", fmtBody(1, 2, 0, 4, 16)) + data),
         "the WAV format chunk gives the sample rate as 0 Hz; the renderer takes 8000 to 384000 Hz"},
        {"rate 2^31", riff(chunk("fmt ", fmtBody(1, 2, 0x80000000u, 4, 16)) + data), "as 2147483648 Hz"},
        {"rate 2^32 - 1", riff(chunk("fmt ", fmtBody(1, 2, 0xFFFFFFFFu, 4, 16)) + data), "as 4294967295 Hz"},
    };
    for (const auto& c : cases)
        expectRefused(c);
}

// What the rules keep reading, alike in both builds: the same 100 frames as the plain
// file, sample for sample. libsndfile sees only the checked format and data chunks: its
// own parser read a "fact" chunk of size 0 as 8 bytes long, and so took a "data" in the
// bytes after it for a second data chunk, whose samples it read instead.
TEST(InputHeaders, ReadAlikeByBothBuilds) {
    const std::string id3 = "ID3" + std::string("\x03\x00\x00", 3) + le(0, 3) + std::string(1, '\x0c') + std::string(12, 'i');
    const std::string hidden = "fact" + le(0, 4) + "junk" + "data" + le(400, 4) + frames16(100).substr(4) + "xxxx";
    const struct {
        const char* name;
        std::string bytes;
        std::size_t frames;
    } cases[] = {
        {"plain", riff(pcm16 + data), 100},
        {"after an ID3 tag", id3 + riff(pcm16 + data), 100},
        {"extensible", riff(chunk("fmt ", extensibleBody(standardGuid(1))) + data), 100},
        {"data size left open", riff(pcm16 + "data" + le(0xFFFFFFFF, 4) + audio), 100},
        {"other chunks after the data", riff(pcm16 + data + chunk("LIST", "INFOabc") + chunk("id3 ", "tag")), 100},
        {"a chunk after the data that libsndfile misread", riff(pcm16 + data + hidden), 100},
        {"data size 0 at the end", riff(pcm16 + "data" + le(0, 4)), 0},
    };
    std::vector<double> plain;
    for (const auto& c : cases) {
        ScratchFolder folder;
        writeBytes(folder / "in.wav", c.bytes);
        const auto result = renderProbe(folder / "in.wav", folder / "out.wav");
        ASSERT_EQ(result.code, 0) << c.name << ": " << result.err;
        const Audio output = readAudio(folder / "out.wav");
        ASSERT_EQ(output.frames(), c.frames) << c.name;
        if (plain.empty()) {
            plain = output.samples;
        } else if (c.frames > 0) {
            EXPECT_EQ(output.samples, plain) << c.name;
        }
    }
}

#if !defined(_WIN32)
std::string aiff(const std::string& rate) {
    const std::string comm = "COMM" + be(18, 4) + be(2, 2) + be(100, 4) + be(16, 2) + rate;
    std::string samples;
    for (int i = 0; i < 200; ++i)
        samples += be(static_cast<std::uint16_t>(i * 97), 2);
    const std::string body = "AIFF" + comm + "SSND" + be(8 + samples.size(), 4) + be(0, 8) + samples;
    return "FORM" + be(body.size(), 4) + body;
}

// An 80-bit extended number: sign and exponent, then the 64-bit mantissa with its
// explicit integer bit.
std::string extended(int signAndExponent, std::uint64_t mantissa) { return be(signAndExponent, 2) + be(mantissa, 8); }

// libsndfile read these rates as others (2^31 as 800000000, NaN as 67108864, 0 as 1, a
// mantissa without its integer bit as 11332 Hz) and refused some as "SF_INFO struct
// incomplete"; RF64 and FLAC follow the same rules as WAV.
TEST(InputHeaders, RatesAndSizesOfTheOtherContainers) {
    constexpr int bias = 16383;
    const std::uint64_t rate44100 = 0xAC44ull << 48;
    const std::string ds64Empty = chunk("ds64", le(0, 8) + le(0, 8) + le(0, 8) + le(0, 4));
    std::string flac;
    {
        ScratchFolder folder;
        Audio audio = testSignal(44100, 2, 100);
        audio.format = {norvikrender::Container::flac, norvikrender::SampleFormat::pcm16};
        writeAudio(folder / "in.flac", audio);
        std::ifstream file(folder / "in.flac", std::ios::binary);
        flac.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        // STREAMINFO's 20 bits of rate start at its 11th byte, after "fLaC" and the block's head.
        flac[18] = 0;
        flac[19] = 0;
        flac[20] = static_cast<char>(flac[20] & 0x0F);
    }
    const std::string aiffInvalid = "the AIFF COMM chunk holds no valid sample rate (";
    const RefusedCase cases[] = {
        {"AIFF rate NaN", aiff(extended(0x7FFF, 0xC000000000000000ull)), aiffInvalid + "not a number)"},
        {"AIFF rate infinite", aiff(extended(0x7FFF, 1ull << 63)), aiffInvalid + "infinite)"},
        {"AIFF rate without its integer bit", aiff(extended(bias + 15, rate44100 & ~(1ull << 63))),
         aiffInvalid + "an 80-bit number without its integer bit)"},
        {"AIFF rate 2^31", aiff(extended(bias + 31, 1ull << 63)),
         "the AIFF COMM chunk gives the sample rate as 2147483648 Hz; the renderer takes 8000 to 384000 Hz"},
        {"AIFF rate 2e9", aiff(extended(bias + 30, 2000000000ull << 33)), "runs at 2000000000 Hz"},
        {"AIFF rate 0", aiff(extended(0, 0)), "as 0 Hz"},
        {"AIFF rate 44100.5", aiff(extended(bias + 15, rate44100 | 1ull << 47)), "as 44100.5 Hz"},
        {"AIFF rate -44100", aiff(extended(0x8000 | (bias + 15), rate44100)), "as -44100 Hz"},
        {"RF64 data size 0 with audio after it", "RF64" + le(0xFFFFFFFF, 4) + "WAVE" + ds64Empty + pcm16 + "data" +
                                                     le(0xFFFFFFFF, 4) + audio,
         "the RF64 ds64 chunk's data size is 0, but 400 bytes follow the data chunk's header"},
        {"FLAC rate 0", flac, "the FLAC STREAMINFO block gives the sample rate as 0 Hz"},
    };
    for (const auto& c : cases)
        expectRefused(c);

    ScratchFolder folder;
    writeBytes(folder / "in.aiff", aiff(extended(bias + 15, rate44100)));
    const auto result = renderProbe(folder / "in.aiff", folder / "out.wav");
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(readAudio(folder / "out.wav").sampleRate, 44100);
}
#endif

} // namespace
