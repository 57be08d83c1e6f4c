#pragma once

#include "render/audio_file.h"
#include "render/parameter_catalog.h"
#include "render/plugin_host.h"
#include "render/reduction_trace.h"
#include "render/signal_meters.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace norvikrender {

// The plug-in's gain reduction meter: an output parameter holding the reduction in dB / 30.
constexpr Steinberg::Vst::ParamID attenuationMeterId = 202;
constexpr double attenuationMeterRange = 30.0;

// Every render starts with this much silence, whose output is dropped: the settings arrive
// at its first frame, so the plug-in's glides towards them (oversampling cross-fade, EQ
// smoothing, mid/side blend) have settled before the first input frame, and a render with
// --set sounds exactly like one that loads the same settings from a preset.
constexpr double settleSeconds = 1.0;

// The renderer reads, meters and writes at least this many frames at a time.
constexpr std::int64_t chunkFrames = 16384;

// Frames of settling silence at a sample rate.
std::int64_t settleFrames(int sampleRate);

struct RenderJob {
    std::string source = "the input"; // names the input in messages
    int blockSize = 512;
    bool wide = false;              // 64-bit processing
    bool compensateLatency = true;  // drop the first `latency` frames and flush the tail
    std::vector<ParameterSetting> settings; // delivered at offset 0 of the first (settling) block
};

struct RenderStats {
    Steinberg::uint32 latency = 0;
    std::int64_t frames = 0;
    LevelFigures input, output; // filled in by whoever metered them
    bool gainReductionKnown = false;
    double maxGainReduction = 0; // dB
    std::int64_t nonFiniteInput = 0;
    double elapsedSeconds = 0;
};

// refused: the plug-in turned the set-up down; failed: reading, processing or writing failed.
enum class RenderOutcome { done, refused, failed, cancelled };

// Called after each block with the frames written so far and the total.
using ProgressCallback = std::function<void(std::int64_t written, std::int64_t total)>;

// Where the rendered frames go, in order: the output file and its meters, or the meters of
// a search pass.
class RenderSink {
public:
    virtual ~RenderSink() = default;
    // The first `frames` frames of chunk (interleaved) are the next output. The sink may
    // keep chunk's buffer and give back another of the same size, its contents unspecified.
    // False fails the render ("cannot write the output").
    virtual bool take(std::vector<double>& chunk, std::int64_t frames) = 0;
};

// The output file and the meters of what goes into it.
class FileSink final : public RenderSink {
public:
    FileSink(AudioWriter& writer, SignalMeters& meters) : writer(writer), meters(meters) {}
    bool take(std::vector<double>& chunk, std::int64_t frames) override {
        if (!writer.write(chunk.data(), frames))
            return false;
        meters.handOver(chunk, static_cast<std::size_t>(frames));
        return true;
    }

private:
    AudioWriter& writer;
    SignalMeters& meters;
};

// Starts the plug-in for the reader's rate and channel count and runs the settling silence
// and then the whole input through it in blocks, handing sink as many frames as the input
// holds. With latency compensation the plug-in's first `latency` output frames after the
// settling silence are dropped as well and `latency` frames of silence follow the input,
// so output frame n lines up with input frame n. An input that ends before the frames
// its header promises fails, naming both counts. inputMeters, when given, sees every input
// frame. reduction, when given, takes every block's gain reduction at the block's place in
// the input. cancel is polled between blocks; progress is called after each chunk written.
RenderOutcome renderAudio(PluginHost& plugin, AudioReader& reader, RenderSink& sink, const RenderJob& job,
                          const std::atomic<bool>* cancel, const ProgressCallback& progress,
                          SignalMeters* inputMeters, RenderStats& stats, std::string& error,
                          ReductionTrace* reduction = nullptr);

} // namespace norvikrender
