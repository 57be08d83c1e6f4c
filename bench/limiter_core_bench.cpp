#include "ambrel/processor.h"

#include "levels.h"
#include "loud_mix.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

constexpr double rate = bench::mixRate;
constexpr std::size_t blockFrames = 512;
constexpr std::size_t signalFrames = bench::mixFrames;
using bench::loudMix;

// Stereo limiter core at 44100 Hz in 512-frame blocks; items are frames, so the report's
// items_per_second is frames per second. The reduction_dB counter shows the deepest gain
// reduction of the last block, to confirm the limiter was working throughout; in SOFT mode
// extended_per_million counts the resampler outputs that needed the extended-precision sum.
// missed_per_million counts the envelope steps whose prediction missed (fma and above).
void limiterCore(benchmark::State& state, bool soft) {
    ambrel::Processor core;
    core.prepare(rate, 2, blockFrames);
    core.setRaw(ambrel::Parameter::hardSoft, soft ? 1 : 0);
    core.setRaw(ambrel::Parameter::threshold, -600);
    core.setRaw(ambrel::Parameter::release, 1);
    core.setRaw(ambrel::Parameter::outputCeiling, -10);
    const std::vector<float> mix = loudMix();
    std::vector<float> block(blockFrames * 2);
    std::size_t start = 0;
    for (auto _ : state) {
        const float* from = mix.data() + start * 2;
        std::copy(from, from + block.size(), block.begin());
        start = (start + blockFrames) % (signalFrames - blockFrames);
        core.resetMeters();
        core.process(block.data(), blockFrames);
        benchmark::DoNotOptimize(block.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(blockFrames));
    state.counters["reduction_dB"] = -20.0 * std::log10(core.diagnostics().minimumGain);
    // One envelope step per frame in HARD mode; in SOFT mode two stages at twice the rate.
    state.counters["missed_per_million"] = 1e6 * static_cast<double>(core.missedEnvelopePredictions()) /
                                           ((soft ? 4.0 : 1.0) * static_cast<double>(state.iterations()) * blockFrames);
    if (soft) {
        double extended = 0.0;
        for (unsigned k = 0; k < 2; ++k) {
            extended += static_cast<double>(core.upsampler(k).extendedSums() + core.downsampler(k).extendedSums());
        }
        // Every frame makes two upsampler and one downsampler output per channel.
        state.counters["extended_per_million"] =
            1e6 * extended / (6.0 * static_cast<double>(state.iterations()) * blockFrames);
    }
}

const bool registered = [] {
    bench::registerAtLevels("limiterCore/hard", [](benchmark::State& state) { limiterCore(state, false); });
    bench::registerAtLevels("limiterCore/soft", [](benchmark::State& state) { limiterCore(state, true); });
    return true;
}();

} // namespace
