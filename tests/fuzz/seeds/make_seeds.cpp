// Writes the seed inputs of the fuzz targets into CORPUS/<target>/seed-<name>: states,
// presets, audio file headers and command lines made by the plug-in's and the renderer's
// own writers where they have one (the older stream versions and the headers of other
// programs' files are laid out here by hand). The output is the same on every run, so an
// unchanged generator leaves the committed seeds untouched. Run by `scripts/fuzz.sh seeds`.
#include "support/plugin_objects.h"

#include "ambvst/controller_state.h"
#include "ambvst/plugin_ids.h"
#include "ambvst/state_stream.h"
#include "render/parameter_catalog.h"
#include "render/preset_file.h"
#include "render/wav_codec.h"

#include "public.sdk/source/vst/vstpresetfile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

using namespace Steinberg;
using norvikfuzz::Bytes;
namespace fs = std::filesystem;

fs::path corpus;
int written = 0;

void seed(const std::string& target, const std::string& name, const Bytes& bytes) {
    const fs::path folder = corpus / target;
    fs::create_directories(folder);
    std::ofstream file(folder / ("seed-" + name), std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file) {
        std::fprintf(stderr, "cannot write %s/%s\n", target.c_str(), name.c_str());
        std::exit(1);
    }
    ++written;
}

void check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "fuzz_seeds: %s failed\n", what);
        std::exit(1);
    }
}

// Little- and big-endian fields, laid out one after the other.
struct Layout {
    Bytes bytes;
    Layout& tag(const char* text) {
        bytes.insert(bytes.end(), text, text + std::strlen(text));
        return *this;
    }
    Layout& le(std::uint64_t value, int count) {
        for (int i = 0; i < count; ++i)
            bytes.push_back(static_cast<char>(value >> (8 * i)));
        return *this;
    }
    Layout& be(std::uint64_t value, int count) {
        for (int i = count - 1; i >= 0; --i)
            bytes.push_back(static_cast<char>(value >> (8 * i)));
        return *this;
    }
    Layout& f64(double value) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        return le(bits, 8);
    }
    Layout& append(const Bytes& more) {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }
};

Bytes contents(const MemoryStream& stream) { return Bytes(stream.getData(), stream.getData() + stream.getSize()); }

Bytes processorState(const ambrel::RawParameters& raw, bool bypass, const norvik::Extras& extras) {
    MemoryStream out;
    check(ambvst::writeState(&out, raw, bypass), "writeState");
    if (extras != norvik::defaultExtras())
        check(ambvst::writeExtension(&out, extras), "writeExtension");
    return contents(out);
}

void processorStates() {
    const ambrel::RawParameters defaults = ambrel::defaultRawParameters();
    std::vector<std::pair<std::string, Bytes>> states;
    states.emplace_back("default", norvikfuzz::stateOf(*norvikfuzz::newProcessor()));
    states.emplace_back("distinct", norvikfuzz::distinctProcessorState());

    ambrel::RawParameters soft = defaults;
    soft[ambrel::index(ambrel::Parameter::hardSoft)] = 1;
    norvik::Extras fourTimes = norvik::defaultExtras();
    fourTimes[norvik::extra::dynamicsOversampling] = norvik::normalized(norvik::extra::dynamicsOversampling, 2);
    fourTimes[norvik::extra::ditherAlgorithm] = 1.0;
    states.emplace_back("bypass-soft-4x", processorState(soft, true, fourTimes));

    ambrel::RawParameters lowest{}, highest{};
    for (int p = 0; p < ambrel::parameterCount; ++p) {
        lowest[static_cast<std::size_t>(p)] = ambrel::parameterInfo()[p].minimum;
        highest[static_cast<std::size_t>(p)] = ambrel::parameterInfo()[p].maximum;
    }
    norvik::Extras zeros{}, ones{};
    ones.fill(1.0);
    states.emplace_back("lowest", processorState(lowest, false, zeros));
    states.emplace_back("highest", processorState(highest, true, ones));

    // The first extension version: 21 values, no more.
    Layout versionOne;
    versionOne.append(processorState(defaults, false, norvik::defaultExtras())).tag("NQX2").le(1, 4).le(21, 4);
    for (int i = 0; i < 21; ++i)
        versionOne.f64(0.05 * i);
    states.emplace_back("extension-version-1", versionOne.bytes);

    for (const auto& [name, bytes] : states) {
        seed("processor_state", name, bytes);
        seed("controller_component_state", name, bytes);
    }
}

void controllerStates() {
    seed("controller_state", "default", norvikfuzz::stateOf(*norvikfuzz::newController()));
    seed("controller_state", "distinct", norvikfuzz::distinctControllerState());

    // Live settings of a processor state, then a switch to the other snapshot.
    auto switched = norvikfuzz::newController();
    check(switched->setComponentState(norvikfuzz::readStream(norvikfuzz::distinctProcessorState())) == kResultOk,
          "setComponentState");
    switched->changeSnapshot(1);
    seed("controller_state", "after-switch", norvikfuzz::stateOf(*switched));

    // The first version: no count, 32 values per slot.
    Layout versionOne;
    versionOne.tag("NQAB").le(1, 4).le(0, 4);
    for (int i = 0; i < 64; ++i)
        versionOne.f64(0.015 * i);
    seed("controller_state", "version-1", versionOne.bytes);
}

void presets() {
    const auto save = [](const Bytes& processorBytes, const Bytes* controllerBytes, const char* info) {
        auto processor = norvikfuzz::newProcessor();
        auto controller = norvikfuzz::newController();
        check(processor->setState(norvikfuzz::readStream(processorBytes)) == kResultOk, "processor setState");
        check(controller->setComponentState(norvikfuzz::readStream(processorBytes)) == kResultOk, "setComponentState");
        if (controllerBytes)
            check(controller->setState(norvikfuzz::readStream(*controllerBytes)) == kResultOk, "controller setState");
        MemoryStream out;
        check(Vst::PresetFile::savePreset(&out, ambvst::processorId(), processor, controllerBytes ? controller.get() : nullptr,
                                          info),
              "savePreset");
        return contents(out);
    };
    const Bytes defaults = norvikfuzz::stateOf(*norvikfuzz::newProcessor());
    const Bytes distinct = norvikfuzz::distinctProcessorState();
    const Bytes snapshots = norvikfuzz::distinctControllerState();
    const Bytes noSnapshots = norvikfuzz::stateOf(*norvikfuzz::newController());
    seed("preset_file", "default", save(defaults, &noSnapshots, nullptr));
    seed("preset_file", "distinct", save(distinct, &snapshots, nullptr));
    seed("preset_file", "processor-only", save(distinct, nullptr, nullptr));
    seed("preset_file", "meta-info", save(defaults, &noSnapshots, "<?xml version=\"1.0\"?><MetaInfo/>"));
}

// A file as the codec's writer makes it.
Bytes wavFile(norvikrender::SampleFormat sample, int channels, int frames) {
    const int descriptor = memfd_create("seed", 0);
    check(descriptor >= 0, "memfd_create");
    std::string error;
    auto writer = norvikrender::createWavWriter(descriptor, 44100, channels, sample, error);
    check(writer != nullptr, "createWavWriter");
    std::vector<double> samples;
    const double values[] = {0.0, 0.5, -1.0, 0.999, -0.25, 1.0 / 3.0, 1e-5, -0.75};
    for (int i = 0; i < frames * channels; ++i)
        samples.push_back(values[i % 8]);
    check(writer->write(samples.data(), frames) && writer->finish(), "writing");
    Bytes bytes(static_cast<std::size_t>(lseek(descriptor, 0, SEEK_END)));
    check(pread(descriptor, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()), "reading back");
    close(descriptor);
    return bytes;
}

// A file as this build's audio library writes it.
Bytes audioFile(const norvikrender::AudioFormat& format, int channels, int frames) {
    const int descriptor = memfd_create("seed", 0);
    check(descriptor >= 0, "memfd_create");
    std::string error;
    auto writer = norvikrender::createAudioWriter(descriptor, 44100, channels, format, error);
    check(writer != nullptr, "createAudioWriter");
    std::vector<double> samples;
    for (int i = 0; i < frames * channels; ++i)
        samples.push_back(0.125 * (i % 5) - 0.25);
    check(writer->write(samples.data(), frames) && writer->finish(), "writing");
    Bytes bytes(static_cast<std::size_t>(lseek(descriptor, 0, SEEK_END)));
    check(pread(descriptor, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()), "reading back");
    close(descriptor);
    return bytes;
}

// A 16-bit PCM fmt chunk body.
Layout& pcm16Format(Layout& layout, int channels, bool bigEndian) {
    const auto put = [&](std::uint64_t value, int count) -> Layout& {
        return bigEndian ? layout.be(value, count) : layout.le(value, count);
    };
    put(1, 2);
    put(static_cast<std::uint64_t>(channels), 2);
    put(44100, 4);
    put(44100u * 2u * static_cast<unsigned>(channels), 4);
    put(2u * static_cast<unsigned>(channels), 2);
    return put(16, 2);
}

void audioHeaders() {
    using norvikrender::SampleFormat;
    const std::pair<SampleFormat, const char*> formats[] = {{SampleFormat::pcm16, "pcm16"},
                                                           {SampleFormat::pcm24, "pcm24"},
                                                           {SampleFormat::pcm32, "pcm32"},
                                                           {SampleFormat::float32, "float32"},
                                                           {SampleFormat::float64, "float64"}};
    for (const auto& [sample, name] : formats)
        for (int channels = 1; channels <= 2; ++channels)
            seed("wav_file", std::string(name) + (channels == 1 ? "-mono" : "-stereo"), wavFile(sample, channels, 6));

    // WAVE_FORMAT_EXTENSIBLE, 24-bit stereo: the sub-format GUID starts with the PCM tag.
    Layout extensible;
    extensible.tag("RIFF").le(4 + 8 + 40 + 8 + 12, 4).tag("WAVE").tag("fmt ").le(40, 4);
    extensible.le(0xFFFE, 2).le(2, 2).le(48000, 4).le(48000 * 6, 4).le(6, 2).le(24, 2).le(22, 2).le(24, 2).le(3, 4);
    extensible.le(1, 4).le(0, 2).le(0x10, 2).be(0x800000AA00389B71ull, 8);
    extensible.tag("data").le(12, 4).le(0x123456, 3).le(0xfedcba, 3).le(0x7fffff, 3).le(0x800000, 3);
    seed("wav_file", "extensible-pcm24", extensible.bytes);

    // Data sizes left open by a recorder that streams, never completed (0, audio after it:
    // refused), promised beyond the file, and a chunk of odd size with its pad byte before
    // the format.
    for (const std::uint64_t size : {0xFFFFFFFFull, 0ull}) {
        Layout streamed;
        pcm16Format(streamed.tag("RIFF").le(0xFFFFFFFF, 4).tag("WAVE").tag("fmt ").le(16, 4), 2, false);
        streamed.tag("data").le(size, 4).le(0x00017fff, 4).le(0x80000001, 4);
        seed("wav_file", size ? "streamed" : "never-completed", streamed.bytes);
    }
    Layout truncated;
    pcm16Format(truncated.tag("RIFF").le(4 + 24 + 8 + 400, 4).tag("WAVE").tag("fmt ").le(16, 4), 1, false);
    truncated.tag("data").le(400, 4).le(0x1234, 2).le(0x8000, 2).le(0x7fff, 2);
    seed("wav_file", "truncated", truncated.bytes);
    Layout padded;
    padded.tag("RIFF").le(4 + 8 + 4 + 24 + 12, 4).tag("WAVE").tag("LIST").le(3, 4).tag("abc").le(0, 1);
    pcm16Format(padded.tag("fmt ").le(16, 4), 1, false);
    padded.tag("data").le(4, 4).le(0x0001, 2).le(0xffff, 2);
    seed("wav_file", "odd-chunk", padded.bytes);

    // Headers that only libsndfile reads after the header rules: 64-bit sizes, big-endian
    // WAV, AIFF and AIFF-C, FLAC with its frame count and with the count left open, and a
    // WAV file after an ID3 tag.
    Layout rf64;
    rf64.tag("RF64").le(0xFFFFFFFF, 4).tag("WAVE").tag("ds64").le(28, 4).le(100, 8).le(8, 8).le(2, 8).le(0, 4);
    pcm16Format(rf64.tag("fmt ").le(16, 4), 2, false);
    rf64.tag("data").le(0xFFFFFFFF, 4).le(0x00010002, 4).le(0x00030004, 4);
    seed("wav_file", "rf64", rf64.bytes);
    Layout rifx;
    pcm16Format(rifx.tag("RIFX").be(4 + 24 + 12, 4).tag("WAVE").tag("fmt ").be(16, 4), 1, true);
    rifx.tag("data").be(4, 4).be(0x1234, 2).be(0x8000, 2);
    seed("wav_file", "rifx", rifx.bytes);
    for (const char* kind : {"AIFF", "AIFC"}) {
        Layout aiff;
        aiff.tag("FORM").be(4 + 26 + 20, 4).tag(kind).tag("COMM").be(18, 4).be(2, 2).be(2, 4).be(16, 2);
        aiff.be(0x400EAC44, 4).be(0, 6); // 44100 as an 80-bit extended number
        aiff.tag("SSND").be(12, 4).be(0, 8).be(0x12345678, 4);
        seed("wav_file", kind == std::string("AIFF") ? "aiff" : "aifc", aiff.bytes);
    }
    const Bytes flac = audioFile({norvikrender::Container::flac, SampleFormat::pcm16}, 2, 6);
    seed("wav_file", "flac", flac);
    Bytes openFlac = flac;
    // STREAMINFO's 36-bit frame count, after "fLaC", the block's head and 13 bytes of it.
    openFlac[21] = static_cast<char>(openFlac[21] & 0xF0);
    std::fill(openFlac.begin() + 22, openFlac.begin() + 26, '\0');
    seed("wav_file", "flac-open-length", openFlac);
    Layout id3;
    id3.tag("ID3").le(3, 1).le(0, 2).be(4, 4).tag("abcd");
    const Bytes wav = wavFile(SampleFormat::pcm16, 1, 2);
    id3.bytes.insert(id3.bytes.end(), wav.begin(), wav.end());
    seed("wav_file", "after-id3", id3.bytes);
}

Bytes commandLine(const std::vector<std::string>& arguments) {
    Bytes bytes;
    for (const auto& argument : arguments) {
        bytes.insert(bytes.end(), argument.begin(), argument.end());
        bytes.push_back('\0');
    }
    return bytes;
}

void commandLines() {
    const std::pair<const char*, std::vector<std::string>> lines[] = {
        {"files", {"in.wav", "out.wav"}},
        {"set", {"--set", "Threshold=-6", "--set", "Dynamics oversampling=4x", "--set", "HARD / SOFT=soft", "in.wav",
                 "out.wav"}},
        {"demo", {"--demo", "--demo-seconds", "0.5", "--quiet", "demo.wav"}},
        {"preset", {"--preset", "Loud Modern Master", "--set", "Threshold=-6", "mix.wav", "master.wav"}},
        {"preset-files", {"--load-preset", "a.vstpreset", "--save-preset", "b.vstpreset", "--block-size", "256",
                          "--double", "--float", "--no-latency-compensation", "in.wav", "out.wav"}},
        {"loudness", {"--target-lufs", "-14", "--true-peak-max", "-1.5", "--no-progress", "in.wav", "out.wav"}},
        {"word-length", {"--bits", "16", "--preset", "CD Master 16-bit", "mix.wav", "cd.flac", "--float", "--bits", "32"}},
        {"batch", {"--out-dir", "out", "--jobs", "2", "-q", "a.wav", "b.aiff", "--", "-c.flac"}},
        {"report", {"--report", "page.html", "--target-lufs", "-12", "in.wav", "out.wav"}},
        {"batch-report", {"--out-dir", "out", "--report-dir", "pages", "a.wav", "b.wav"}},
        {"lists", {"--list-params", "--list-presets", "--module", "x.vst3", "--help"}},
    };
    for (const auto& [name, arguments] : lines)
        seed("render_options", name, commandLine(arguments));

    // Every parameter by its title, at the text it shows for its default and for its top.
    auto controller = norvikfuzz::newController();
    const norvikrender::ParameterCatalog catalog(*controller);
    std::vector<std::string> defaults, tops;
    for (const auto& entry : catalog.entries()) {
        defaults.insert(defaults.end(), {"--set", entry.title + "=" + catalog.text(entry.id, entry.defaultNormalized)});
        tops.insert(tops.end(), {"--set", entry.title + "=" + catalog.text(entry.id, 1.0)});
    }
    seed("render_options", "every-parameter-default", commandLine(defaults));
    seed("render_options", "every-parameter-top", commandLine(tops));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds CORPUS_FOLDER\n");
        return 2;
    }
    corpus = argv[1];
    processorStates();
    controllerStates();
    presets();
    audioHeaders();
    commandLines();
    std::printf("fuzz_seeds: %d seeds written into %s\n", written, corpus.c_str());
    return 0;
}
