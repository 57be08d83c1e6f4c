// .vstpreset files read by the renderer: crafted containers are refused with exit 2 and a
// reason before anything is read through their offsets, and leave no file; a plug-in
// handed a chunk can read nothing outside it.
#include "render_test_support.h"

#include "render/byte_span_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>

namespace {

using namespace norvik::testing;

std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

std::string le(std::uint64_t value, int bytes) {
    std::string text;
    for (int i = 0; i < bytes; ++i)
        text.push_back(static_cast<char>(value >> (8 * i)));
    return text;
}

// A preset container built field by field. By default it is the valid layout the SDK
// writes: header, the processor state, the controller state, the chunk list.
struct Crafted {
    std::string magic = "VST3";
    std::int32_t version = 1;
    std::string classId; // 32 characters
    std::optional<std::int64_t> listOffset; // default: where the list is
    std::string body;    // chunk bytes after the 48-byte header
    struct Entry {
        std::string id;
        std::int64_t offset;
        std::int64_t size;
    };
    std::vector<Entry> entries;
    std::string listId = "List";
    std::optional<std::int32_t> count; // default: entries.size()
    std::optional<std::size_t> cutTo;  // truncate the result, or pad it with zeros

    std::string bytes() const {
        std::string out = magic + le(static_cast<std::uint32_t>(version), 4) + classId;
        const std::int64_t list = 48 + static_cast<std::int64_t>(body.size());
        out += le(static_cast<std::uint64_t>(listOffset.value_or(list)), 8);
        out += body;
        out += listId + le(static_cast<std::uint32_t>(count.value_or(static_cast<std::int32_t>(entries.size()))), 4);
        for (const auto& e : entries)
            out += e.id + le(static_cast<std::uint64_t>(e.offset), 8) + le(static_cast<std::uint64_t>(e.size), 8);
        if (cutTo)
            out.resize(*cutTo);
        return out;
    }
};

class PresetFiles : public ::testing::Test {
protected:
    void SetUp() override {
        writeAudio(folder / "in.wav", testSignal(48000, 2, 300));
        // The probe's class ID, from a preset the renderer saves.
        const auto saved = runRender(withProbe({"--quiet", "--save-preset", text(folder / "saved.vstpreset"),
                                                text(folder / "in.wav"), text(folder / "first.wav")}));
        ASSERT_EQ(saved.code, 0) << saved.err;
        probeClass = fileBytes(folder / "saved.vstpreset").substr(8, 32);
        std::filesystem::remove(folder / "saved.vstpreset");
        std::filesystem::remove(folder / "first.wav");
    }

    // The probe's processor state (its gain, a double) and a controller state.
    Crafted valid() const {
        Crafted preset;
        preset.classId = probeClass;
        const double gain = 0.25;
        std::string state(sizeof gain, '\0');
        std::memcpy(state.data(), &gain, sizeof gain);
        preset.body = state + "ctrl";
        preset.entries = {{"Comp", 48, 8}, {"Cont", 56, 4}};
        return preset;
    }

    ScratchFolder folder;
    std::string probeClass;
};

struct CraftCase {
    const char* name;
    void (*change)(Crafted&);
    const char* reason;
};

constexpr std::int64_t fourGiB = std::int64_t{1} << 32;
constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();

TEST_F(PresetFiles, CraftedContainersAreRefusedAndLeaveNoFile) {
    const CraftCase cases[] = {
        {"truncated header", [](Crafted& p) { p.cutTo = 30; }, "not a VST 3 preset"},
        {"empty file", [](Crafted& p) { p.cutTo = 0; }, "not a VST 3 preset"},
        {"bad magic", [](Crafted& p) { p.magic = "VST2"; }, "not a VST 3 preset"},
        {"version 99", [](Crafted& p) { p.version = 99; }, "of version 99, which this renderer does not read"},
        {"version -1", [](Crafted& p) { p.version = -1; }, "of version -1"},
        {"version 0", [](Crafted& p) { p.version = 0; }, "of version 0"},
        {"class ID not hexadecimal", [](Crafted& p) { p.classId[5] = '\0'; }, "class ID is damaged"},
        {"list offset 4 GiB", [](Crafted& p) { p.listOffset = fourGiB; }, "chunk list lies outside"},
        {"list offset 4 GiB past the list", [](Crafted& p) { p.listOffset = fourGiB + 60; }, "chunk list lies outside"},
        {"list offset negative", [](Crafted& p) { p.listOffset = -1; }, "chunk list lies outside"},
        {"list offset most negative", [](Crafted& p) { p.listOffset = std::numeric_limits<std::int64_t>::min(); },
         "chunk list lies outside"},
        {"list offset largest", [](Crafted& p) { p.listOffset = largest; }, "chunk list lies outside"},
        {"list offset inside the header", [](Crafted& p) { p.listOffset = 8; }, "chunk list lies outside"},
        {"list head cut off", [](Crafted& p) { p.cutTo = 48 + 12 + 6; }, "chunk list lies outside"},
        {"list ID wrong", [](Crafted& p) { p.listId = "Lst!"; }, "no chunk list where the header points"},
        {"list offset into a chunk", [](Crafted& p) { p.listOffset = 50; }, "no chunk list where the header points"},
        {"entries past the end", [](Crafted& p) { p.count = 3; }, "runs past the end"},
        {"entries cut off", [](Crafted& p) { p.cutTo = 48 + 12 + 8 + 30; }, "runs past the end"},
        {"count negative", [](Crafted& p) { p.count = -1; }, "counts -1 chunks"},
        {"count beyond any preset", [](Crafted& p) { p.count = 0x7FFFFFFF; }, "counts 2147483647 chunks"},
        {"chunk offset 4 GiB", [](Crafted& p) { p.entries[0].offset = fourGiB + 48; }, "a chunk lies outside"},
        {"chunk offset negative", [](Crafted& p) { p.entries[0].offset = -8; }, "a chunk lies outside"},
        {"chunk offset largest", [](Crafted& p) { p.entries[1].offset = largest; }, "a chunk lies outside"},
        {"chunk size 4 GiB", [](Crafted& p) { p.entries[0].size = fourGiB; }, "a chunk lies outside"},
        {"chunk size negative", [](Crafted& p) { p.entries[0].size = -1; }, "a chunk lies outside"},
        {"chunk end wraps around", [](Crafted& p) { p.entries[1].size = largest; }, "a chunk lies outside"},
        {"chunk one byte too long", [](Crafted& p) { p.entries[1].size = 4 + 12 + 40 + 1; }, "a chunk lies outside"},
        {"chunk in the header", [](Crafted& p) { p.entries[0].offset = 40; }, "a chunk lies outside"},
        {"chunks overlap", [](Crafted& p) { p.entries[1].offset = 52; }, "chunks overlap"},
        {"chunk over the list", [](Crafted& p) { p.entries[1].size = 12; }, "chunks overlap"},
        {"two processor states", [](Crafted& p) { p.entries[1].id = "Comp"; }, "same ID"},
        {"no processor state", [](Crafted& p) { p.entries[0].id = "Info"; }, "no processor state"},
        {"no chunks", [](Crafted& p) { p.entries.clear(); }, "no processor state"},
        {"another plug-in", [](Crafted& p) { p.classId = std::string(32, 'A'); }, "another plug-in"},
        {"state the plug-in refuses", [](Crafted& p) { p.entries[0].size = 4; }, "refuses the preset's processor state"},
        {"bytes after the chunk list", [](Crafted& p) { p.cutTo = p.bytes().size() + 5; }, "5 bytes follow its chunk list"},
    };
    std::ofstream(folder / "out.wav") << "keep me";
    for (const auto& c : cases) {
        Crafted preset = valid();
        c.change(preset);
        const auto path = folder / "crafted.vstpreset";
        std::ofstream(path, std::ios::binary) << preset.bytes();
        const auto before = folder.entries();
        const auto result = runRender(withProbe(
            {"--load-preset", text(path), text(folder / "in.wav"), text(folder / "out.wav")}));
        EXPECT_EQ(result.code, 2) << c.name << ": " << result.err;
        EXPECT_NE(result.err.find("cannot load \"" + text(path) + "\": "), std::string::npos) << c.name << ": " << result.err;
        EXPECT_NE(result.err.find(c.reason), std::string::npos) << c.name << ": " << result.err;
        EXPECT_EQ(folder.entries(), before) << c.name;
    }
    EXPECT_EQ(fileBytes(folder / "out.wav"), "keep me");
}

// What the checks must not refuse: the layout the SDK writes, chunks in another order with
// a gap, and chunks the renderer does not use.
TEST_F(PresetFiles, ValidLayoutsLoad) {
    const CraftCase cases[] = {
        {"as the SDK writes it", [](Crafted&) {}, ""},
        {"no controller state", [](Crafted& p) { p.entries.pop_back(); }, ""},
        {"chunks reversed with a gap and meta information",
         [](Crafted& p) {
             const std::string state = p.body.substr(0, 8);
             p.body = "ctrl" + std::string(3, '\0') + state + "<xml/>";
             p.entries = {{"Info", 63, 6}, {"Comp", 55, 8}, {"Cont", 48, 4}};
         },
         ""},
        {"bytes after the processor state inside its chunk",
         [](Crafted& p) {
             p.body.insert(8, "appended");
             p.entries = {{"Comp", 48, 16}, {"Cont", 64, 4}};
         },
         ""},
    };
    for (const auto& c : cases) {
        Crafted preset = valid();
        c.change(preset);
        std::ofstream(folder / "p.vstpreset", std::ios::binary) << preset.bytes();
        const auto result = runRender(withProbe({"--quiet", "--float", "--no-latency-compensation", "--load-preset",
                                                 text(folder / "p.vstpreset"), text(folder / "in.wav"),
                                                 text(folder / "out.wav")}));
        ASSERT_EQ(result.code, 0) << c.name << ": " << result.err;
        // The probe multiplies by the gain the preset holds.
        const Audio input = readAudio(folder / "in.wav");
        const Audio output = readAudio(folder / "out.wav");
        ASSERT_EQ(output.samples.size(), input.samples.size()) << c.name;
        EXPECT_EQ(output.samples[101], static_cast<float>(static_cast<float>(input.samples[101]) * 0.25f)) << c.name;
    }
}

#if defined(NORVIK_HAVE_PRODUCT_MODULE)
// The plug-in's states leave room for a later version's blocks: inside its chunk, what
// follows a whole processor or controller state is ignored, and the preset renders as it
// did without.
TEST(ProductPresets, BytesAfterEachStateInsideItsChunkAreIgnored) {
    ScratchFolder folder;
    writeAudio(folder / "in.wav", testSignal(48000, 2, 4800));
    const auto render = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"--module", text(productModule()), "--quiet"});
        arguments.insert(arguments.end(), {text(folder / "in.wav"), text(folder / "out.wav")});
        return runRender(arguments);
    };
    // An EQ setting makes the processor state carry its extension block, the last one.
    const auto saved = render({"--set", "Threshold=-6", "--set", "LOW Gain=3", "--save-preset",
                               text(folder / "saved.vstpreset")});
    ASSERT_EQ(saved.code, 0) << saved.err;
    const Audio expected = readAudio(folder / "out.wav");

    // The same chunks, each followed by bytes of its own, and the list after them.
    const std::string bytes = fileBytes(folder / "saved.vstpreset");
    const auto number = [&](std::size_t at, int count) {
        std::uint64_t value = 0;
        for (int i = count - 1; i >= 0; --i)
            value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
        return value;
    };
    const std::size_t list = number(40, 8);
    ASSERT_EQ(bytes.substr(list, 4), "List");
    std::string body, entries;
    const auto count = number(list + 4, 4);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = list + 8 + 20 * i;
        const std::string chunk = bytes.substr(number(entry + 4, 8), number(entry + 12, 8)) + "a later block";
        entries += bytes.substr(entry, 4) + le(48 + body.size(), 8) + le(chunk.size(), 8);
        body += chunk;
    }
    std::ofstream(folder / "extended.vstpreset", std::ios::binary)
        << bytes.substr(0, 40) + le(48 + body.size(), 8) + body + "List" + le(count, 4) + entries;
    const auto loaded = render({"--load-preset", text(folder / "extended.vstpreset")});
    ASSERT_EQ(loaded.code, 0) << loaded.err;
    EXPECT_EQ(readAudio(folder / "out.wav").samples, expected.samples);
}
#endif

TEST(ByteSpanStream, NeverReadsOutsideItsBytes) {
    using namespace Steinberg;
    const unsigned char bytes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // The stream sees the middle six bytes only.
    IPtr<norvikrender::ByteSpanStream> stream = owned(new norvikrender::ByteSpanStream(std::span(bytes + 2, 6)));
    unsigned char buffer[16] = {};
    int32 got = -1;
    int64 at = -1;

    EXPECT_EQ(stream->read(buffer, 16, &got), kResultTrue);
    EXPECT_EQ(got, 6);
    EXPECT_EQ(buffer[0], 3);
    EXPECT_EQ(buffer[5], 8);
    EXPECT_EQ(buffer[6], 0) << "nothing beyond the span is copied";
    EXPECT_EQ(stream->read(buffer, 4, &got), kResultTrue);
    EXPECT_EQ(got, 0);

    const struct {
        int64 pos;
        int32 mode;
        tresult result;
        int64 cursor; // after the seek
    } seeks[] = {
        {2, IBStream::kIBSeekSet, kResultTrue, 2},
        {-1, IBStream::kIBSeekSet, kInvalidArgument, 2},
        {-3, IBStream::kIBSeekCur, kInvalidArgument, 2},
        {-2, IBStream::kIBSeekCur, kResultTrue, 0},
        {std::int64_t{1} << 32, IBStream::kIBSeekSet, kResultTrue, 6},
        {std::numeric_limits<int64>::max(), IBStream::kIBSeekCur, kInvalidArgument, 6},
        {std::numeric_limits<int64>::min(), IBStream::kIBSeekEnd, kInvalidArgument, 6},
        {-6, IBStream::kIBSeekEnd, kResultTrue, 0},
        {0, 7, kInvalidArgument, 0},
    };
    for (const auto& s : seeks) {
        EXPECT_EQ(stream->seek(s.pos, s.mode, nullptr), s.result) << s.pos << " mode " << s.mode;
        ASSERT_EQ(stream->tell(&at), kResultTrue);
        EXPECT_EQ(at, s.cursor) << s.pos << " mode " << s.mode;
    }
    EXPECT_EQ(stream->read(buffer, -1, &got), kInvalidArgument);
    EXPECT_EQ(got, 0);
    EXPECT_EQ(stream->write(buffer, 1, &got), kResultFalse);
    EXPECT_EQ(got, 0);
}

} // namespace
