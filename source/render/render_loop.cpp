#include "render/render_loop.h"

#include "render/sample_layout.h"
#include "render/sample_scan.h"

#include "host/process_buffers.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace norvikrender {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// A block of silence (the settling second, the flush) is written as zeros, not converted.
template <typename Sample>
void deinterleave(norvikhost::ProcessBuffers& buffers, const double* interleaved, bool silent, int channels,
                  int32 frames, Sample* (norvikhost::ProcessBuffers::*channel)(int32, int32)) {
    Sample* planes[2] = {};
    for (int c = 0; c < channels; ++c) {
        planes[c] = (buffers.*channel)(0, c);
        if (silent)
            std::fill_n(planes[c], frames, Sample(0));
    }
    if (!silent)
        toPlanar(interleaved, channels, static_cast<std::size_t>(frames), planes);
}

template <typename Sample>
void interleave(norvikhost::ProcessBuffers& buffers, double* interleaved, int channels, int32 from, int32 frames,
                Sample* (norvikhost::ProcessBuffers::*channel)(int32, int32)) {
    const Sample* planes[2] = {};
    for (int c = 0; c < channels; ++c)
        planes[c] = (buffers.*channel)(0, c) + from;
    fromPlanar(planes, channels, static_cast<std::size_t>(frames), interleaved);
}

// The last value the plug-in reported for an output parameter in this block.
bool lastOutputValue(norvikhost::ProcessBuffers& buffers, ParamID id, double& value) {
    auto* queue = buffers.outputChanges().find(id);
    if (!queue || queue->getPointCount() == 0)
        return false;
    int32 offset = 0;
    return queue->getPoint(queue->getPointCount() - 1, offset, value) == kResultOk && std::isfinite(value);
}

std::int64_t countNonFinite(const double* samples, std::size_t count) {
    if (allFinite(samples, count))
        return 0;
    std::int64_t found = 0;
    for (std::size_t i = 0; i < count; ++i)
        found += std::isfinite(samples[i]) ? 0 : 1;
    return found;
}

} // namespace

std::int64_t settleFrames(int sampleRate) { return static_cast<std::int64_t>(std::llround(settleSeconds * sampleRate)); }

RenderOutcome renderAudio(PluginHost& plugin, AudioReader& reader, RenderSink& sink, const RenderJob& job,
                          const std::atomic<bool>* cancel, const ProgressCallback& progress,
                          SignalMeters* inputMeters, RenderStats& stats, std::string& error,
                          ReductionTrace* reduction) {
    const AudioFileInfo& info = reader.info();
    const int channels = info.channels;
    if (channels < 1 || channels > 2) {
        error = "the renderer takes mono or stereo audio";
        return RenderOutcome::refused;
    }
    if (!plugin.start(info.sampleRate, channels, job.blockSize, job.wide, error))
        return RenderOutcome::refused;

    stats = RenderStats{};
    stats.latency = [&] {
        const auto calls = plugin.mainThreadCalls();
        return plugin.processor().getLatencySamples();
    }();
    const std::int64_t total = std::max<std::int64_t>(info.frames, 0);
    const std::int64_t lead = settleFrames(info.sampleRate);
    const std::int64_t skip = lead + (job.compensateLatency ? stats.latency : 0);
    const std::int64_t toProcess = lead + total + (job.compensateLatency ? stats.latency : 0);

    norvikhost::ProcessBuffers::Layout layout;
    layout.symbolicSampleSize = job.wide ? kSample64 : kSample32;
    layout.inputs = {channels};
    layout.outputs = {channels};
    layout.maxSamples = job.blockSize;
    layout.processMode = kOffline;
    layout.maxParameters = std::max<int32>(128, static_cast<int32>(job.settings.size()));
    norvikhost::ProcessBuffers buffers(layout);
    buffers.context().sampleRate = info.sampleRate;
    buffers.context().state = ProcessContext::kPlaying;

    // The file is read, metered and written in chunks of whole blocks (at least
    // chunkFrames), which the plug-in still sees as the same run of blockSize blocks.
    const std::int64_t blocksPerChunk = std::max<std::int64_t>(1, chunkFrames / job.blockSize);
    const std::int64_t chunk = blocksPerChunk * job.blockSize;
    const auto chunkSamples = static_cast<std::size_t>(chunk) * static_cast<std::size_t>(channels);
    std::vector<double> input(chunkSamples);
    std::vector<double> produced(chunkSamples);

    {
        const auto calls = plugin.mainThreadCalls();
        for (const auto& setting : job.settings) {
            buffers.inputChanges().add(setting.id, 0, setting.normalized);
            plugin.controller().setParamNormalized(setting.id, setting.normalized);
        }
    }

    const auto started = std::chrono::steady_clock::now();
    std::int64_t fed = 0, read = 0, written = 0;
    while (fed < toProcess) {
        const std::int64_t span = std::min<std::int64_t>(chunk, toProcess - fed);
        // Settling silence, the input, then silence to flush the plug-in's delay. The buffer
        // may be a fresh one from the input meters: every frame of the span is written.
        const std::int64_t silenceFirst = std::clamp<std::int64_t>(lead - fed, 0, span);
        const std::int64_t fromInput = std::clamp<std::int64_t>(total - read, 0, span - silenceFirst);
        double* inputAt = input.data() + static_cast<std::ptrdiff_t>(silenceFirst) * channels;
        std::fill(input.data(), inputAt, 0.0);
        std::fill(inputAt + static_cast<std::ptrdiff_t>(fromInput) * channels,
                  input.data() + static_cast<std::ptrdiff_t>(span) * channels, 0.0);
        if (fromInput > 0) {
            if (cancel && cancel->load()) {
                error = "interrupted";
                return RenderOutcome::cancelled;
            }
            const std::int64_t got = reader.read(inputAt, fromInput);
            if (got != fromInput) {
                const std::string counts = std::to_string(read + std::max<std::int64_t>(got, 0)) + " of the " +
                                           std::to_string(total) + " frames its header promises";
                error = "cannot read " + job.source + (got < 0 ? ": a read error after " : ": it ends after ") + counts;
                return RenderOutcome::failed;
            }
            const auto samples = static_cast<std::size_t>(fromInput) * static_cast<std::size_t>(channels);
            stats.nonFiniteInput += countNonFinite(inputAt, samples);
            read += fromInput;
        }

        std::int64_t keptInChunk = 0;
        for (std::int64_t offset = 0; offset < span; offset += job.blockSize) {
            if (cancel && cancel->load()) {
                error = "interrupted";
                return RenderOutcome::cancelled;
            }
            const auto frames = static_cast<int32>(std::min<std::int64_t>(job.blockSize, span - offset));
            const double* blockIn = input.data() + static_cast<std::ptrdiff_t>(offset) * channels;
            const bool silent = offset + frames <= silenceFirst || offset >= silenceFirst + fromInput;
            buffers.beginBlock(frames);
            if (job.wide)
                deinterleave(buffers, blockIn, silent, channels, frames, &norvikhost::ProcessBuffers::input64);
            else
                deinterleave(buffers, blockIn, silent, channels, frames, &norvikhost::ProcessBuffers::input32);
            buffers.context().projectTimeSamples = fed;
            buffers.context().continousTimeSamples = fed;
            if (plugin.processor().process(buffers.data()) != kResultOk) {
                error = "the plug-in failed to process a block at frame " + std::to_string(fed);
                return RenderOutcome::failed;
            }
            buffers.inputChanges().clear();
            double meter = 0;
            if (lastOutputValue(buffers, attenuationMeterId, meter)) {
                const double decibels = std::clamp(meter, 0.0, 1.0) * attenuationMeterRange;
                stats.gainReductionKnown = true;
                stats.maxGainReduction = std::max(stats.maxGainReduction, decibels);
                if (reduction)
                    reduction->add(fed - lead, frames, decibels);
            }
            {
                // Messages between processor and controller are delivered on the main thread.
                const auto calls = plugin.mainThreadCalls();
                plugin.context().pump();
            }

            // Output frames before `skip` are settling and the plug-in's delay, not audio.
            const auto dropped = static_cast<int32>(std::clamp<std::int64_t>(skip - fed, 0, frames));
            const auto kept = static_cast<int32>(std::min<std::int64_t>(frames - dropped, total - written - keptInChunk));
            fed += frames;
            if (kept <= 0)
                continue;
            double* out = produced.data() + static_cast<std::ptrdiff_t>(keptInChunk) * channels;
            if (job.wide)
                interleave(buffers, out, channels, dropped, kept, &norvikhost::ProcessBuffers::output64);
            else
                interleave(buffers, out, channels, dropped, kept, &norvikhost::ProcessBuffers::output32);
            keptInChunk += kept;
        }
        // The input meters take the chunk's buffer when it holds nothing but input, a copy
        // of the input frames otherwise.
        if (inputMeters && fromInput > 0) {
            if (silenceFirst == 0)
                inputMeters->handOver(input, static_cast<std::size_t>(fromInput));
            else
                inputMeters->process(inputAt, static_cast<std::size_t>(fromInput));
        }
        if (keptInChunk > 0) {
            if (!sink.take(produced, keptInChunk)) {
                error = "cannot write the output (disk full?)";
                return RenderOutcome::failed;
            }
            written += keptInChunk;
            if (progress)
                progress(written, total);
        }
    }

    stats.elapsedSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    stats.frames = written;
    return RenderOutcome::done;
}

} // namespace norvikrender
