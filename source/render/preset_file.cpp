#include "render/preset_file.h"

#include "render/byte_span_stream.h"

#include "base/source/fobject.h"
#include "public.sdk/source/common/memorystream.h"
#include "public.sdk/source/vst/vstpresetfile.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace norvikrender {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// The container's layout: a 48-byte header ("VST3", int32 version, 32 ASCII characters of
// class ID, int64 offset of the chunk list), chunks, then the chunk list ("List", int32
// count, and per entry a 4-byte ID, int64 offset and int64 size). Numbers are little-endian.
constexpr std::size_t classIdChars = 32;
constexpr std::size_t headerBytes = 4 + 4 + classIdChars + 8;
constexpr std::size_t listHeadBytes = 4 + 4;
constexpr std::size_t entryBytes = 4 + 8 + 8;
// The SDK's own reader keeps at most this many entries; a real preset has two or three.
constexpr std::int32_t maxEntries = 128;
// The one version of the container there is (the SDK's kFormatVersion). A file of another
// version may lay its fields out otherwise, so it is refused rather than guessed at.
constexpr std::int32_t formatVersion = 1;

std::uint64_t littleEndian(const unsigned char* p, int count) {
    std::uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | p[i];
    return value;
}

bool isHexDigit(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

struct Span {
    std::uint64_t from = 0, size = 0;
    bool overlaps(const Span& other) const {
        return size > 0 && other.size > 0 && from < other.from + other.size && other.from < from + size;
    }
};

bool sameId(const unsigned char* a, const char* b) { return std::memcmp(a, b, 4) == 0; }

} // namespace

bool readPresetChunks(std::span<const unsigned char> bytes, PresetChunks& chunks, std::string& error) {
    const std::uint64_t fileSize = bytes.size();
    if (fileSize < headerBytes || !sameId(bytes.data(), "VST3")) {
        error = "not a VST 3 preset file";
        return false;
    }
    const auto version = static_cast<std::int32_t>(littleEndian(bytes.data() + 4, 4));
    if (version != formatVersion) {
        error = "a VST 3 preset file of version " + std::to_string(version) +
                ", which this renderer does not read (it reads version " + std::to_string(formatVersion) + ")";
        return false;
    }
    const unsigned char* classText = bytes.data() + 8;
    if (!std::all_of(classText, classText + classIdChars, isHexDigit)) {
        error = "not a VST 3 preset file (its class ID is damaged)";
        return false;
    }
    // Signed in the file: a negative offset reads as a huge one and fails the same test.
    const std::uint64_t listOffset = littleEndian(bytes.data() + 8 + classIdChars, 8);
    if (listOffset < headerBytes || listOffset > fileSize || fileSize - listOffset < listHeadBytes) {
        error = "damaged preset file: its chunk list lies outside the file";
        return false;
    }
    const unsigned char* list = bytes.data() + listOffset;
    if (!sameId(list, "List")) {
        error = "damaged preset file: no chunk list where the header points";
        return false;
    }
    const auto count = static_cast<std::int32_t>(littleEndian(list + 4, 4));
    if (count < 0 || count > maxEntries) {
        error = "damaged preset file: its chunk list counts " + std::to_string(count) + " chunks";
        return false;
    }
    if (static_cast<std::uint64_t>(count) > (fileSize - listOffset - listHeadBytes) / entryBytes) {
        error = "damaged preset file: its chunk list runs past the end of the file";
        return false;
    }
    const Span listSpan{listOffset, listHeadBytes + static_cast<std::uint64_t>(count) * entryBytes};
    // The chunk list is the file's last part; bytes after it belong to nothing the format knows.
    if (const std::uint64_t after = fileSize - listSpan.from - listSpan.size; after > 0) {
        error = "damaged preset file: " + std::to_string(after) + " bytes follow its chunk list";
        return false;
    }

    std::vector<Span> seen;
    std::vector<std::string> ids;
    PresetChunks found;
    bool haveComponent = false;
    for (std::int32_t i = 0; i < count; ++i) {
        const unsigned char* entry = list + listHeadBytes + static_cast<std::size_t>(i) * entryBytes;
        const std::string id(reinterpret_cast<const char*>(entry), 4);
        const Span chunk{littleEndian(entry + 4, 8), littleEndian(entry + 12, 8)};
        if (chunk.from < headerBytes || chunk.from > fileSize || chunk.size > fileSize - chunk.from) {
            error = "damaged preset file: a chunk lies outside the file";
            return false;
        }
        if (chunk.overlaps(listSpan) ||
            std::any_of(seen.begin(), seen.end(), [&](const Span& other) { return chunk.overlaps(other); })) {
            error = "damaged preset file: chunks overlap";
            return false;
        }
        if (std::find(ids.begin(), ids.end(), id) != ids.end()) {
            error = "damaged preset file: two chunks have the same ID";
            return false;
        }
        seen.push_back(chunk);
        ids.push_back(id);
        const auto view = bytes.subspan(static_cast<std::size_t>(chunk.from), static_cast<std::size_t>(chunk.size));
        if (id == "Comp") {
            found.componentState = view;
            haveComponent = true;
        } else if (id == "Cont") {
            found.controllerState = view;
        }
    }
    if (!haveComponent) {
        error = "the preset holds no processor state";
        return false;
    }
    char classString[classIdChars + 1] = {};
    std::memcpy(classString, classText, classIdChars);
    found.classId.fromString(classString);
    chunks = found;
    return true;
}

bool readPresetFile(const std::filesystem::path& path, std::vector<unsigned char>& bytes, std::string& error) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        error = "no such preset file";
        return false;
    }
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = "not a regular file";
        return false;
    }
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size > maxPresetFileBytes) {
        error = ec ? "cannot read the preset file" : "too large for a preset file";
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    std::vector<unsigned char> read(static_cast<std::size_t>(size));
    if (!file || !file.read(reinterpret_cast<char*>(read.data()), static_cast<std::streamsize>(read.size()))) {
        error = "cannot read the preset file";
        return false;
    }
    bytes = std::move(read);
    return true;
}

bool applyPreset(const PresetChunks& chunks, const FUID& classId, IComponent& component, IEditController& controller,
                 std::string& error) {
    if (chunks.classId != classId) {
        error = "the preset belongs to another plug-in";
        return false;
    }
    // Hosts take "not implemented" for success here, as the SDK's own preset reader does.
    auto accepted = [](tresult result) { return result == kResultOk || result == kNotImplemented; };
    auto stream = [](std::span<const unsigned char> bytes) { return owned(new ByteSpanStream(bytes)); };
    if (!accepted(component.setState(stream(chunks.componentState)))) {
        error = "the plug-in refuses the preset's processor state";
        return false;
    }
    if (!accepted(controller.setComponentState(stream(chunks.componentState))) ||
        (chunks.controllerState && !accepted(controller.setState(stream(*chunks.controllerState))))) {
        error = "the plug-in's controller refuses the preset";
        return false;
    }
    return true;
}

bool presetBytes(const FUID& classId, IComponent& component, IEditController& controller, std::vector<char>& bytes,
                 std::string& error) {
    IPtr<MemoryStream> stream = owned(new MemoryStream);
    if (!PresetFile::savePreset(stream, classId, &component, &controller)) {
        error = "the plug-in did not give its state";
        return false;
    }
    bytes.assign(stream->getData(), stream->getData() + stream->getSize());
    return true;
}

} // namespace norvikrender
