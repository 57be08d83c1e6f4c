#include "ambrel/gain_law.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// Coefficient recovery runs on every parameter change, so it must stay cheap.
void recoverCoefficients(benchmark::State& state) {
    auto raw = ambrel::defaultRawParameters();
    int release = 1;
    for (auto _ : state) {
        raw[ambrel::index(ambrel::Parameter::release)] = release;
        release = release % 100000 + 97;
        benchmark::DoNotOptimize(ambrel::recoverCoefficients(44100.0, raw));
    }
}
BENCHMARK(recoverCoefficients);

// The per-sample law: envelope step and both gain stages over a loud sine.
void envelopeAndGains(benchmark::State& state) {
    const auto c = ambrel::recoverCoefficients(44100.0, ambrel::defaultRawParameters());
    double envelope = 0.0;
    double phase = 0.0;
    for (auto _ : state) {
        const double level = std::fabs(1.5 * std::sin(phase));
        phase += 0.0627;
        envelope = ambrel::advanceEnvelope(level, envelope, c.mainAttack);
        benchmark::DoNotOptimize(ambrel::softKneeGain(envelope, c) * ambrel::mainGain(envelope, c));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(envelopeAndGains);

} // namespace
