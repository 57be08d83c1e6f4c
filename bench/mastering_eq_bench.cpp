#include "norvik/dsp/mastering_eq.h"

#include "levels.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr std::size_t frames = 512;

void configure(norvik::MasteringEq& eq) {
    eq.prepare(44100.0, 2);
    eq.setBand(0, norvik::Band{80, 4, 0.7, true}, true);
    eq.setBand(1, norvik::Band{350, -3, 1.5, true}, true);
    eq.setBand(2, norvik::Band{2500, 2, 2, true}, true);
    eq.setBand(3, norvik::Band{10000, 5, 0.8, true}, true);
}

std::vector<float> source() {
    std::vector<float> samples(2 * frames);
    for (std::size_t n = 0; n < frames; ++n) {
        samples[2 * n] = static_cast<float>(0.5 * std::sin(0.031 * static_cast<double>(n)));
        samples[2 * n + 1] = static_cast<float>(0.5 * std::sin(0.017 * static_cast<double>(n)));
    }
    return samples;
}

// The equaliser's worst case on the audio thread: stereo, every band boosted or cut,
// processed in typical host blocks. Each block is refreshed from the same source so
// that repeated boosts cannot drive the signal to overflow.
void masteringEqProcess(benchmark::State& state) {
    norvik::MasteringEq eq;
    configure(eq);
    const std::vector<float> input = source();
    std::vector<float> block(input.size());
    for (auto _ : state) {
        std::copy(input.begin(), input.end(), block.begin());
        eq.process(block.data(), frames);
        benchmark::DoNotOptimize(block.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(frames));
}

// Both banks as the processor runs them: left/right and mid/side, every band active.
void masteringEqPair(benchmark::State& state) {
    norvik::MasteringEq stereo;
    norvik::MasteringEq midSide;
    configure(stereo);
    configure(midSide);
    const std::vector<float> input = source();
    std::vector<float> a(input.size());
    std::vector<float> b(input.size());
    for (auto _ : state) {
        std::copy(input.begin(), input.end(), a.begin());
        std::copy(input.begin(), input.end(), b.begin());
        norvik::MasteringEq::processPair(stereo, a.data(), midSide, b.data(), frames);
        benchmark::DoNotOptimize(a.data());
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(frames));
}

const bool registered = [] {
    bench::registerAtLevels("masteringEqProcess", masteringEqProcess);
    bench::registerAtLevels("masteringEqPair", masteringEqPair);
    return true;
}();

} // namespace
