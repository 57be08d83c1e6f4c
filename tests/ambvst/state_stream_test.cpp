#include "ambvst/state_stream.h"

#include "public.sdk/source/common/memorystream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using Steinberg::MemoryStream;

std::vector<char> bytesOf(MemoryStream& s) {
    return std::vector<char>(s.getData(), s.getData() + s.getSize());
}

// A stream over the given bytes, positioned at the start.
struct Bytes {
    MemoryStream stream;
    explicit Bytes(const std::vector<char>& data) {
        Steinberg::int32 written = 0;
        if (!data.empty()) stream.write(const_cast<char*>(data.data()), static_cast<Steinberg::int32>(data.size()), &written);
        stream.seek(0, Steinberg::IBStream::kIBSeekSet, nullptr);
    }
};

void appendU32(std::vector<char>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void appendDouble(std::vector<char>& b, double v) {
    char raw[8];
    std::memcpy(raw, &v, 8);
    b.insert(b.end(), raw, raw + 8);
}

std::vector<char> compact(const ambrel::RawParameters& raw, int bypass) {
    std::vector<char> b;
    appendU32(b, ambvst::compactStateMagic);
    appendU32(b, 1);
    for (int v : raw) appendU32(b, static_cast<std::uint32_t>(v));
    appendU32(b, static_cast<std::uint32_t>(bypass));
    return b;
}

std::vector<char> extension(std::uint32_t version, std::uint32_t count, double value) {
    std::vector<char> b;
    appendU32(b, ambvst::extensionMagic);
    appendU32(b, version);
    appendU32(b, count);
    for (std::uint32_t i = 0; i < count; ++i) appendDouble(b, value);
    return b;
}

std::vector<char> join(std::vector<char> a, const std::vector<char>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(StateStream, CompactRecordLayout) {
    MemoryStream s;
    ambrel::RawParameters raw = ambrel::defaultRawParameters();
    ASSERT_TRUE(ambvst::writeState(&s, raw, true));
    const auto bytes = bytesOf(s);
    ASSERT_EQ(bytes.size(), 52u);
    EXPECT_EQ(std::string(bytes.data(), 4), "AMV3");
    EXPECT_EQ(bytes, compact(raw, 1));
    EXPECT_FALSE(ambvst::writeState(nullptr, raw, false));
}

TEST(StateStream, ExtensionLayout) {
    MemoryStream s;
    norvik::Extras extras = norvik::defaultExtras();
    extras[20] = 0.5;
    ASSERT_TRUE(ambvst::writeExtension(&s, extras));
    const auto bytes = bytesOf(s);
    ASSERT_EQ(bytes.size(), 452u);
    EXPECT_EQ(std::string(bytes.data(), 4), "NQX2");
    double v = 0;
    std::memcpy(&v, bytes.data() + 12 + 8 * 20, 8);
    EXPECT_EQ(v, 0.5);
}

TEST(StateStream, RoundTripOfAFullState) {
    MemoryStream s;
    ambrel::RawParameters raw = {-1234, -3000, 77777, -10, -20, 0, -5, 1, 0, 11};
    norvik::Extras extras{};
    for (int i = 0; i < norvik::extraCount; ++i) extras[static_cast<std::size_t>(i)] = i / 54.0;
    ASSERT_TRUE(ambvst::writeState(&s, raw, true));
    ASSERT_TRUE(ambvst::writeExtension(&s, extras));
    s.seek(0, Steinberg::IBStream::kIBSeekSet, nullptr);
    ambrel::RawParameters rawOut{};
    bool bypass = false;
    norvik::Extras extrasOut{};
    ASSERT_TRUE(ambvst::readFull(&s, rawOut, bypass, extrasOut));
    EXPECT_EQ(rawOut, raw);
    EXPECT_TRUE(bypass);
    EXPECT_EQ(extrasOut, extras);
}

TEST(StateStream, CompactOnlyResetsEveryExtra) {
    Bytes in(compact(ambrel::defaultRawParameters(), 0));
    ambrel::RawParameters raw{};
    bool bypass = true;
    norvik::Extras extras{};
    extras.fill(0.77);
    ASSERT_TRUE(ambvst::readFull(&in.stream, raw, bypass, extras));
    EXPECT_EQ(extras, norvik::defaultExtras());
    EXPECT_FALSE(bypass);
}

TEST(StateStream, ClampsOutOfRangeValues) {
    ambrel::RawParameters wild = ambrel::defaultRawParameters();
    wild[0] = -99999;   // below the threshold's minimum
    wild[2] = 5000000;  // above the release maximum
    wild[9] = -4;
    Bytes in(join(compact(wild, 7), extension(2, 55, 1.7)));
    ambrel::RawParameters raw{};
    bool bypass = false;
    norvik::Extras extras{};
    ASSERT_TRUE(ambvst::readFull(&in.stream, raw, bypass, extras));
    EXPECT_EQ(raw[0], -3000);
    EXPECT_EQ(raw[2], 100000);
    EXPECT_EQ(raw[9], 0);
    EXPECT_TRUE(bypass);  // any non-zero value
    for (double v : extras) EXPECT_EQ(v, 1.0);
}

TEST(StateStream, VersionOneExtensionKeepsLaterDefaults) {
    Bytes in(join(compact(ambrel::defaultRawParameters(), 0), extension(1, 21, 0.125)));
    ambrel::RawParameters raw{};
    bool bypass = false;
    norvik::Extras extras{};
    ASSERT_TRUE(ambvst::readFull(&in.stream, raw, bypass, extras));
    const auto defaults = norvik::defaultExtras();
    for (std::size_t i = 0; i < extras.size(); ++i) {
        EXPECT_EQ(extras[i], i < 21 ? 0.125 : defaults[i]) << i;
    }
}

TEST(StateStream, BytesAfterTheBlockAreIgnored) {
    auto data = join(compact(ambrel::defaultRawParameters(), 0), extension(2, 55, 0.25));
    data.push_back('x');
    Bytes in(data);
    ambrel::RawParameters raw{};
    bool bypass = false;
    norvik::Extras extras{};
    EXPECT_TRUE(ambvst::readFull(&in.stream, raw, bypass, extras));
}

TEST(StateStream, MalformedStreamsChangeNothing) {
    const auto good = compact(ambrel::defaultRawParameters(), 0);
    auto badMagic = good;
    badMagic[0] = 'X';
    auto badVersion = good;
    badVersion[4] = 2;
    auto nanBlock = join(good, extension(2, 55, 0.5));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::memcpy(nanBlock.data() + 52 + 12 + 8 * 40, &nan, 8);
    auto otherTag = join(good, extension(2, 55, 0.5));
    otherTag[52] = 'Q';
    const struct Case {
        const char* name;
        std::vector<char> bytes;
    } cases[] = {
        {"empty", {}},
        {"foreign magic", badMagic},
        {"other version", badVersion},
        {"truncated record", std::vector<char>(good.begin(), good.begin() + 51)},
        {"one stray byte", join(good, {'N'})},
        {"three stray bytes", join(good, {'N', 'Q', 'X'})},
        {"other block magic", otherTag},
        {"version 2 with 21", join(good, extension(2, 21, 0.5))},
        {"version 1 with 55", join(good, extension(1, 55, 0.5))},
        {"version 3", join(good, extension(3, 55, 0.5))},
        {"truncated block", std::vector<char>(nanBlock.begin(), nanBlock.end() - 1)},
        {"non-finite value", nanBlock},
    };
    for (const auto& c : cases) {
        Bytes in(c.bytes);
        ambrel::RawParameters raw{};
        raw.fill(42);
        bool bypass = true;
        norvik::Extras extras{};
        extras.fill(0.3);
        EXPECT_FALSE(ambvst::readFull(&in.stream, raw, bypass, extras)) << c.name;
        EXPECT_EQ(raw[0], 42) << c.name;
        EXPECT_TRUE(bypass) << c.name;
        EXPECT_EQ(extras[0], 0.3) << c.name;
    }
    ambrel::RawParameters raw{};
    bool bypass = false;
    norvik::Extras extras{};
    EXPECT_FALSE(ambvst::readFull(nullptr, raw, bypass, extras));
    EXPECT_FALSE(ambvst::readState(nullptr, raw, bypass));
}

} // namespace
