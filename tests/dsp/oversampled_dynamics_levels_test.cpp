// The oversampled paths' vector filters against the direct form (the reference level):
// outputs, meters and the filters' circular histories after every block, bit for bit.
#include "norvik/dsp/oversampled_dynamics.h"

#include "ambrel/exactness_support.h"

#include <gtest/gtest.h>

#include <cmath>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using norvik::OversampledDynamics;
using namespace ambrel::testing;

// Everything a path carries from one block to the next, besides its core.
struct PathState {
    std::vector<float> histories;
    std::vector<std::uint32_t> positions;
    float minimumGain;
};

PathState stateOf(const OversampledDynamics& dynamics, unsigned factor) {
    const OversampledDynamics::Path& path = dynamics.path(factor);
    PathState state;
    for (unsigned k = 0; k < OversampledDynamics::maximumChannels; ++k) {
        state.histories.insert(state.histories.end(), path.upHistory[k].begin(), path.upHistory[k].end());
        state.histories.insert(state.histories.end(), path.downHistory[k].begin(), path.downHistory[k].end());
        state.positions.push_back(path.upPosition[k]);
        state.positions.push_back(path.downPosition[k]);
    }
    state.minimumGain = dynamics.diagnostics(factor).minimumGain;
    return state;
}

struct Outcome {
    std::vector<float> out;
    std::vector<PathState> states;  // after every block
};

// The signal through one path in blocks of varied sizes (some shorter than the filters'
// histories), each block at the level `levelOf` names for it.
template <class LevelOf>
Outcome run(LevelOf levelOf, double rate, unsigned channels, unsigned factor, bool soft, const std::vector<float>& signal) {
    const std::size_t blocks[] = {512, 1, 7, 333, 2, 64, 1000};
    auto raw = ambrel::defaultRawParameters();
    raw[ambrel::index(ambrel::Parameter::threshold)] = -600;
    raw[ambrel::index(ambrel::Parameter::hardSoft)] = soft ? 1 : 0;
    OversampledDynamics dynamics;
    EXPECT_TRUE(dynamics.prepare(rate, channels, 1000, raw));
    Outcome outcome;
    outcome.out = signal;
    const std::size_t frames = signal.size() / channels;
    std::size_t start = 0;
    for (std::size_t b = 0; start < frames; ++b) {
        const std::size_t size = std::min(blocks[b % std::size(blocks)], frames - start);
        simd::ScopedLevel scope(levelOf(b));
        dynamics.resetMeters();
        float* block = outcome.out.data() + start * channels;
        dynamics.process(factor, block, block, size);
        outcome.states.push_back(stateOf(dynamics, factor));
        start += size;
    }
    return outcome;
}

::testing::AssertionResult sameStates(const std::vector<PathState>& expected, const std::vector<PathState>& actual) {
    for (std::size_t b = 0; b < expected.size(); ++b) {
        const ::testing::AssertionResult histories = sameBits(expected[b].histories, actual[b].histories);
        if (!histories) {
            return ::testing::AssertionFailure() << "histories after block " << b << ": " << histories.message();
        }
        if (expected[b].positions != actual[b].positions) {
            return ::testing::AssertionFailure() << "history positions after block " << b;
        }
        if (std::bit_cast<std::uint32_t>(expected[b].minimumGain) != std::bit_cast<std::uint32_t>(actual[b].minimumGain)) {
            return ::testing::AssertionFailure() << "smallest gain of block " << b;
        }
    }
    return ::testing::AssertionSuccess();
}

std::vector<float> interleaved(Signal kind, unsigned channels, std::size_t frames) {
    std::vector<float> signal(frames * channels);
    for (unsigned k = 0; k < channels; ++k) {
        const std::vector<float> one = testSignal(kind, frames, 21 + k);
        for (std::size_t j = 0; j < frames; ++j) {
            signal[j * channels + k] = one[j];
        }
    }
    return signal;
}

// Every level against the reference at every rate of the latency table: all signals in
// HARD mode at the common host rates, the plainest ones elsewhere and in SOFT mode (the
// filters do not change with the mode; the core's vector forms have their own tests).
TEST(OversampledDynamicsLevels, EveryLevelGivesTheReferencePath) {
    for (double rate : {8000.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0}) {
        const bool hostRate = rate == 44100.0 || rate == 96000.0;
        for (Signal kind : signals) {
            for (bool soft : {false, true}) {
                if ((!hostRate || soft) && kind != Signal::music && kind != Signal::square) {
                    continue;
                }
                for (unsigned channels : {1u, 2u}) {
                    const std::vector<float> signal = interleaved(kind, channels, 2500);
                    for (unsigned factor : {1u, 2u, 4u}) {
                        for (Environment environment : environments) {
                            EnvironmentScope floatingPoint(environment);
                            const auto reference = [](std::size_t) { return simd::Level::reference; };
                            const Outcome expected = run(reference, rate, channels, factor, soft, signal);
                            for (simd::Level level : runnableLevels()) {
                                const auto fixed = [level](std::size_t) { return level; };
                                const Outcome actual = run(fixed, rate, channels, factor, soft, signal);
                                const std::string where = std::to_string(rate) + " Hz, " + name(kind) + ", " +
                                                          std::to_string(channels) + " ch, " + std::to_string(factor) +
                                                          "x " + (soft ? "SOFT" : "HARD") + ", " + name(environment) +
                                                          ", " + simd::name(level);
                                EXPECT_TRUE(sameBits(expected.out, actual.out)) << where;
                                EXPECT_TRUE(sameStates(expected.states, actual.states)) << where;
                            }
                        }
                    }
                }
            }
        }
    }
}

// The core's input stage passes finite samples clamped to the core's range and makes the
// others 0; the vector forms must treat every awkward value, in any lane, as it does.
TEST(OversampledDynamicsLevels, AwkwardSamplesEnterTheCoreAsInTheReference) {
    const float awkward[] = {std::nanf(""), HUGE_VALF, -HUGE_VALF, 3e38f, -1.5e30f, -0.0f, 1e-42f, -3e-39f, 1e30f};
    std::vector<float> signal = interleaved(Signal::music, 2, 2500);
    for (std::size_t i = 5; i < signal.size(); i += 37) {
        signal[i] = awkward[(i / 37) % std::size(awkward)];
    }
    for (unsigned factor : {1u, 2u, 4u}) {
        const auto reference = [](std::size_t) { return simd::Level::reference; };
        const Outcome expected = run(reference, 44100.0, 2, factor, false, signal);
        for (simd::Level level : runnableLevels()) {
            const auto fixed = [level](std::size_t) { return level; };
            const Outcome actual = run(fixed, 44100.0, 2, factor, false, signal);
            EXPECT_TRUE(sameBits(expected.out, actual.out)) << factor << "x, " << simd::name(level);
            EXPECT_TRUE(sameStates(expected.states, actual.states)) << factor << "x, " << simd::name(level);
        }
    }
}

// The level may change between blocks: each form hands the other its histories as the
// direct form keeps them.
TEST(OversampledDynamicsLevels, FormsTakeOverFromEachOther) {
    const std::vector<float> signal = interleaved(Signal::music, 2, 4000);
    for (unsigned factor : {2u, 4u}) {
        const auto reference = [](std::size_t) { return simd::Level::reference; };
        const Outcome expected = run(reference, 44100.0, 2, factor, false, signal);
        for (simd::Level level : runnableLevels()) {
            const auto alternating = [level](std::size_t block) { return block % 2 == 0 ? level : simd::Level::reference; };
            const Outcome actual = run(alternating, 44100.0, 2, factor, false, signal);
            EXPECT_TRUE(sameBits(expected.out, actual.out)) << factor << "x, " << simd::name(level);
            EXPECT_TRUE(sameStates(expected.states, actual.states)) << factor << "x, " << simd::name(level);
        }
    }
}

} // namespace
