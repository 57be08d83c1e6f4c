#include "norvik/dsp/mastering_eq.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The equaliser's worst case on the audio thread: stereo, every band boosted or cut,
// processed in typical host blocks. Each block is refreshed from the same source so
// that repeated boosts cannot drive the signal to overflow.
void masteringEqProcess(benchmark::State& state) {
    constexpr std::size_t frames = 512;
    norvik::MasteringEq eq;
    eq.prepare(44100.0, 2);
    eq.setBand(0, norvik::Band{80, 4, 0.7, true}, true);
    eq.setBand(1, norvik::Band{350, -3, 1.5, true}, true);
    eq.setBand(2, norvik::Band{2500, 2, 2, true}, true);
    eq.setBand(3, norvik::Band{10000, 5, 0.8, true}, true);
    std::vector<float> source(2 * frames);
    for (std::size_t n = 0; n < frames; ++n) {
        source[2 * n] = static_cast<float>(0.5 * std::sin(0.031 * static_cast<double>(n)));
        source[2 * n + 1] = static_cast<float>(0.5 * std::sin(0.017 * static_cast<double>(n)));
    }
    std::vector<float> block(source.size());
    for (auto _ : state) {
        std::copy(source.begin(), source.end(), block.begin());
        eq.process(block.data(), frames);
        benchmark::DoNotOptimize(block.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(frames));
}
BENCHMARK(masteringEqProcess);

} // namespace
