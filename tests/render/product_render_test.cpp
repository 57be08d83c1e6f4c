// The render command against the product's module, found where the renderer looks for it:
// next to the program (the build folder's top).
#if defined(NORVIK_HAVE_PRODUCT_MODULE)

#include "render_test_support.h"

#include "render/render_loop.h"

#include "host/host_context.h"
#include "host/module.h"
#include "host/plugin_instance.h"
#include "host/process_buffers.h"
#include "host/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace {

using namespace norvik::testing;
using namespace Steinberg;
using namespace Steinberg::Vst;

// The signal processed directly through the host library, the way a host renders with a
// pre-roll: set up for the whole run, the settings as parameter changes at offset 0 of a
// second of silence, then the input and `latency` frames of silence; the pre-roll and the
// first `latency` frames after it are dropped.
std::vector<double> processInProcess(const Audio& input, const std::vector<std::pair<std::string, std::string>>& settings,
                                     int blockSize, bool wide) {
    std::string error;
    auto module = norvikhost::Module::load(productModule(), error);
    EXPECT_TRUE(module) << error;
    if (!module)
        return {};
    auto host = norvikhost::HostContext::create();
    FUID classId;
    for (const auto& info : module->classes()) {
        if (info.category == kVstAudioEffectClass) {
            classId = info.classId;
            break;
        }
    }
    auto instance = norvikhost::PluginInstance::create(*module, classId, *host, error);
    EXPECT_TRUE(instance) << error;
    if (!instance)
        return {};
    IEditController& controller = *instance->controller();

    norvikhost::ProcessBuffers::Layout layout;
    layout.symbolicSampleSize = wide ? kSample64 : kSample32;
    layout.inputs = {input.channels};
    layout.outputs = {input.channels};
    layout.maxSamples = blockSize;
    layout.processMode = kOffline;
    norvikhost::ProcessBuffers buffers(layout);
    for (const auto& [title, text] : settings) {
        bool found = false;
        for (int32 i = 0; i < controller.getParameterCount(); ++i) {
            ParameterInfo info{};
            controller.getParameterInfo(i, info);
            if (norvikhost::utf8FromUtf16(info.title, 128) != title)
                continue;
            String128 typed{};
            norvikhost::utf16FromUtf8(text, typed, 128);
            ParamValue value = 0;
            EXPECT_EQ(controller.getParamValueByString(info.id, typed, value), kResultOk) << title;
            buffers.inputChanges().add(info.id, 0, value);
            found = true;
        }
        EXPECT_TRUE(found) << title;
    }

    SpeakerArrangement arrangement = input.channels == 1 ? SpeakerArr::kMono : SpeakerArr::kStereo;
    SpeakerArrangement outputArrangement = arrangement;
    EXPECT_EQ(instance->processor()->setBusArrangements(&arrangement, 1, &outputArrangement, 1), kResultOk);
    ProcessSetup setup{kOffline, wide ? kSample64 : kSample32, blockSize, static_cast<double>(input.sampleRate)};
    EXPECT_EQ(instance->processor()->setupProcessing(setup), kResultOk);
    EXPECT_EQ(instance->setActive(true), kResultOk);
    EXPECT_EQ(instance->setProcessing(true), kResultOk);
    const std::size_t latency = instance->processor()->getLatencySamples();

    const std::size_t channels = static_cast<std::size_t>(input.channels);
    const auto preRoll = static_cast<std::size_t>(norvikrender::settleFrames(input.sampleRate));
    const std::size_t total = preRoll + input.frames() + latency;
    std::vector<double> output;
    for (std::size_t at = 0; at < total; at += static_cast<std::size_t>(blockSize)) {
        const auto frames = static_cast<int32>(std::min<std::size_t>(static_cast<std::size_t>(blockSize), total - at));
        buffers.beginBlock(frames);
        for (std::size_t c = 0; c < channels; ++c) {
            for (int32 i = 0; i < frames; ++i) {
                const std::size_t frame = at + static_cast<std::size_t>(i);
                const double x = frame >= preRoll && frame - preRoll < input.frames()
                                     ? input.samples[(frame - preRoll) * channels + c]
                                     : 0.0;
                if (wide)
                    buffers.input64(0, static_cast<int32>(c))[i] = x;
                else
                    buffers.input32(0, static_cast<int32>(c))[i] = static_cast<float>(x);
            }
        }
        EXPECT_EQ(instance->processor()->process(buffers.data()), kResultOk);
        buffers.inputChanges().clear();
        for (int32 i = 0; i < frames; ++i) {
            for (std::size_t c = 0; c < channels; ++c) {
                output.push_back(wide ? buffers.output64(0, static_cast<int32>(c))[i]
                                      : buffers.output32(0, static_cast<int32>(c))[i]);
            }
        }
    }
    output.erase(output.begin(), output.begin() + static_cast<std::ptrdiff_t>((preRoll + latency) * channels));
    instance.reset();
    return output;
}

struct MatchCase {
    int channels;
    bool wide;
    int blockSize;
};

class ProductRender : public ::testing::TestWithParam<MatchCase> {};

// The renderer's output is the plug-in's own, sample for sample.
TEST_P(ProductRender, MatchesProcessingThroughTheHostLibrary) {
    const MatchCase c = GetParam();
    ScratchFolder folder;
    Audio input = testSignal(48000, c.channels, 20000);
    for (double& x : input.samples)
        x *= 1.1; // a few dB over the threshold
    writeAudio(folder / "in.wav", input);
    const std::vector<std::pair<std::string, std::string>> settings = {
        {"Threshold", "-8"}, {"HARD / SOFT", "soft"}, {"Dynamics oversampling", "1"}};
    std::vector<std::string> arguments = {"--block-size", std::to_string(c.blockSize), "--float",
                                          text(folder / "in.wav"), text(folder / "out.wav")};
    for (auto setting = settings.rbegin(); setting != settings.rend(); ++setting)
        arguments.insert(arguments.begin(), {"--set", setting->first + "=" + setting->second});
    if (c.wide)
        arguments.push_back("--double");
    const auto result = runRender(arguments);
    ASSERT_EQ(result.code, 0) << result.err;
    const Audio rendered = readAudio(folder / "out.wav");
    const std::vector<double> expected = processInProcess(input, settings, c.blockSize, c.wide);
    ASSERT_EQ(rendered.samples.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(rendered.samples[i], static_cast<double>(static_cast<float>(expected[i]))) << "sample " << i;
    EXPECT_NE(result.out.find("settings        the plug-in's defaults, Threshold = -8.00, HARD / SOFT = SOFT, Dynamics oversampling = 2x"), std::string::npos)
        << result.out;
}

INSTANTIATE_TEST_SUITE_P(Layouts, ProductRender,
                         ::testing::Values(MatchCase{2, false, 512}, MatchCase{1, false, 100}, MatchCase{2, true, 1000}));

// Output frame n is input frame n: bypassed, the impulse comes back unchanged in place;
// limited, its peak stays on the same frame. Without compensation it arrives `latency` late.
TEST(ProductRender, LatencyCompensationAlignsAnImpulseExactly) {
    ScratchFolder folder;
    for (const int channels : {1, 2}) {
        Audio impulse = testSignal(44100, channels, 3000);
        std::fill(impulse.samples.begin(), impulse.samples.end(), 0.0);
        for (int c = 0; c < channels; ++c)
            impulse.samples[1000 * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] = 0.5;
        writeAudio(folder / "impulse.wav", impulse);

        auto result = runRender({"--set", "Bypass=1", text(folder / "impulse.wav"), text(folder / "bypassed.wav")});
        ASSERT_EQ(result.code, 0) << result.err;
        EXPECT_EQ(readAudio(folder / "bypassed.wav").samples, impulse.samples);

        result = runRender({text(folder / "impulse.wav"), text(folder / "limited.wav")});
        ASSERT_EQ(result.code, 0) << result.err;
        const Audio limited = readAudio(folder / "limited.wav");
        ASSERT_EQ(limited.frames(), impulse.frames());
        const auto peak = std::max_element(limited.samples.begin(), limited.samples.end(),
                                           [](double a, double b) { return std::abs(a) < std::abs(b); });
        EXPECT_EQ(static_cast<std::size_t>(peak - limited.samples.begin()) / static_cast<std::size_t>(channels), 1000u);

        result = runRender({"--set", "Bypass=1", "--no-latency-compensation", text(folder / "impulse.wav"),
                            text(folder / "late.wav")});
        ASSERT_EQ(result.code, 0) << result.err;
        const auto latencyAt = result.out.find("latency ");
        ASSERT_NE(latencyAt, std::string::npos);
        const std::size_t latency = std::stoul(result.out.substr(result.out.find_first_of("0123456789", latencyAt)));
        EXPECT_GT(latency, 0u);
        const Audio late = readAudio(folder / "late.wav");
        for (std::size_t i = 0; i < late.frames(); ++i)
            ASSERT_EQ(late.samples[i * static_cast<std::size_t>(channels)], i == 1000 + latency ? 0.5 : 0.0) << i;
    }
}

TEST(ProductRender, ListsThe73Parameters) {
    const auto result = runRender({"--list-params"});
    ASSERT_EQ(result.code, 0) << result.err;
    for (const char* line : {"73 parameters", "Threshold", "-2.00", "HARD / SOFT", "0 = HARD, 1 = SOFT",
                             "Dynamics oversampling", "0 = 1x, 1 = 2x, 2 = 4x", "Attenuation meter", "read-only",
                             // Every step once, each meaning itself (7 and 9 among them).
                             "0 = 0.00, 1 = 1.00, 2 = 2.00, 3 = 3.00, 4 = 4.00, 5 = 5.00, 6 = 6.00, 7 = 7.00, "
                             "8 = 8.00, 9 = 9.00, 10 = 10.00, 11 = 11.00 (not automatable)",
                             "4 = 200% (not automatable)"})
        EXPECT_NE(result.out.find(line), std::string::npos) << line << "\n" << result.out;
    // The release default reads as itself (its legacy value once read one step lower).
    EXPECT_NE(result.out.find("Release (raw)                 100.00"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("Threshold                     -2.00             -30.00 .. 0.00 (not"), std::string::npos);
}

// Typed values are read by the controller's own rules; what it refuses, and names it does
// not know, stop the render before any file is made.
TEST(ProductRender, RefusesValuesTheControllerCannotRead) {
    ScratchFolder folder;
    writeAudio(folder / "in.wav", testSignal(48000, 2, 500));
    const auto before = folder.entries();
    const struct {
        const char* assignment;
        const char* message;
    } cases[] = {
        {"Threshold=loud", "cannot read \"loud\" as a value of \"Threshold\""},
        {"HARD / SOFT=medium", "cannot read \"medium\""},
        {"Threshhold=-6", "nearest titles: \"Threshold\""},
        {"Threshold=-100", "\"-100\" is outside the range of \"Threshold\""},
        {"Dynamics oversampling=3", "outside the range"},
        {"Threshold=nan", "cannot read \"nan\""},
        {"Attenuation meter=0.5", "read-only"},
    };
    for (const auto& c : cases) {
        const auto result = runRender({"--set", c.assignment, text(folder / "in.wav"), text(folder / "out.wav")});
        EXPECT_EQ(result.code, 2) << c.assignment;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << c.assignment << ": " << result.err;
        EXPECT_EQ(folder.entries(), before) << c.assignment;
    }
}

TEST(ProductRender, PresetsHoldEverySettingAndRoundTrip) {
    ScratchFolder folder;
    writeAudio(folder / "in.wav", testSignal(48000, 2, 6000));
    auto result = runRender({"--set", "Threshold=-7", "--set", "HARD / SOFT=SOFT", "--set", "Dynamics oversampling=2",
                             "--float", "--save-preset", text(folder / "p.vstpreset"), text(folder / "in.wav"),
                             text(folder / "first.wav")});
    ASSERT_EQ(result.code, 0) << result.err;
    result = runRender({"--float", "--load-preset", text(folder / "p.vstpreset"), "--save-preset",
                        text(folder / "q.vstpreset"), text(folder / "in.wav"), text(folder / "second.wav")});
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(readAudio(folder / "first.wav").samples, readAudio(folder / "second.wav").samples);
    auto bytes = [](const std::filesystem::path& path) {
        std::ifstream file(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    };
    // The preset comes back byte for byte: the processor state ("AMV3" with the extension
    // block "NQX2" for the oversampling) and the controller's snapshots ("NQAB"), whose
    // normalised values are the ones the controller mirrors from the processor state (-7 was
    // once stored as the raw value -701, and its snapshot value drifted on every save).
    const std::string first = bytes(folder / "p.vstpreset");
    EXPECT_NE(first.find("AMV3"), std::string::npos);
    EXPECT_NE(first.find("NQX2"), std::string::npos);
    EXPECT_NE(first.find("NQAB"), std::string::npos);
    EXPECT_EQ(first, bytes(folder / "q.vstpreset"));

    const auto defaults = runRender({"--float", text(folder / "in.wav"), text(folder / "default.wav")});
    ASSERT_EQ(defaults.code, 0) << defaults.err;
    EXPECT_NE(readAudio(folder / "default.wav").samples, readAudio(folder / "first.wav").samples);
}

TEST(ProductRender, LimitsTheDemoAndReportsTheGainReduction) {
    ScratchFolder folder;
    const auto result = runRender({"--set", "Threshold=-10", "--demo", text(folder / "demo.wav"), "--demo-seconds", "2"});
    ASSERT_EQ(result.code, 0) << result.err;
    const auto at = result.out.find("gain reduction  largest ");
    ASSERT_NE(at, std::string::npos) << result.out;
    EXPECT_GT(std::stod(result.out.substr(at + 24)), 3.0) << result.out;
    const Audio demo = readAudio(folder / "demo.wav");
    double peak = 0;
    for (double x : demo.samples)
        peak = std::max(peak, std::abs(x));
    EXPECT_LE(peak, 1.0);
    EXPECT_GT(peak, 0.5);
}

} // namespace

#endif
