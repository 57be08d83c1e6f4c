#include "ambrel/processor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

constexpr double rate = 44100.0;
constexpr std::size_t blockFrames = 512;
constexpr std::size_t signalFrames = 44100;  // one second, cycled block by block

// A dense stereo mix peaking near 0 dBFS: three partials per channel with slow beating,
// loud enough that a -6 dB threshold keeps both gain stages and the clip busy.
std::vector<float> loudMix() {
    std::vector<float> mix(signalFrames * 2);
    const double pi = 3.14159265358979323846;
    for (std::size_t i = 0; i < signalFrames; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double swell = 0.75 + 0.25 * std::sin(2.0 * pi * 1.5 * t);
        mix[2 * i] = static_cast<float>(
            swell * (0.6 * std::sin(2.0 * pi * 110.0 * t) + 0.3 * std::sin(2.0 * pi * 1234.0 * t) +
                     0.15 * std::sin(2.0 * pi * 5555.0 * t)));
        mix[2 * i + 1] = static_cast<float>(
            swell * (0.6 * std::sin(2.0 * pi * 98.0 * t + 0.5) + 0.3 * std::sin(2.0 * pi * 987.0 * t) +
                     0.15 * std::sin(2.0 * pi * 7001.0 * t)));
    }
    return mix;
}

// Stereo limiter core at 44100 Hz in 512-frame blocks; items are frames, so the report's
// items_per_second is frames per second. The reduction_dB counter shows the deepest gain
// reduction of the last block, to confirm the limiter was working throughout.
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
}
BENCHMARK_CAPTURE(limiterCore, hard, false);
BENCHMARK_CAPTURE(limiterCore, soft, true);

} // namespace
