// The mastering EQ's vector form against its scalar reference: outputs and every filter's
// state after the run, bit for bit, at every level this CPU runs.
#include "norvik/dsp/mastering_eq.h"

#include "ambrel/exactness_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using norvik::Band;
using norvik::MasteringEq;
using namespace ambrel::testing;

// What a run does to the bank: settings taken at once before the first frame, then a
// change that glides from the second block on.
struct Settings {
    const char* what;
    Band start[4];
    Band later[4];
    bool disableLater;  // the global switch goes off with the change
};

const Settings settingsTable[] = {
    {"every band boosted or cut, extreme Q, then moved",
     {{30, 12, 0.2, true}, {350, -18, 12, true}, {2500, 6, 3, true}, {20000, 18, 0.7, true}},
     {{250, -6, 4, true}, {2000, 9, 0.3, true}, {500, -12, 12, true}, {2000, -3, 1, true}},
     false},
    {"all at 0 dB, then two bands on and one off",
     {{80, 0, 1, true}, {350, 0, 1, true}, {2500, 0, 1, true}, {10000, 0, 1, true}},
     {{80, 0, 1, true}, {350, 9, 2, true}, {2500, -9, 2, true}, {10000, 6, 1, false}},
     false},
    {"bands on, then the whole EQ switched off",
     {{120, 6, 1, true}, {700, -4, 0.5, true}, {5000, 3, 8, true}, {16000, -10, 0.4, true}},
     {{120, 6, 1, true}, {700, -4, 0.5, true}, {5000, 3, 8, true}, {16000, -10, 0.4, true}},
     true},
};

struct Outcome {
    std::vector<float> a;
    std::vector<float> b;
    std::vector<double> state;  // g, k, m, s1, s2 of every filter of both banks
};

void keepState(const MasteringEq& eq, std::vector<double>& state) {
    for (unsigned c = 0; c < 2; ++c) {
        for (unsigned band = 0; band < 4; ++band) {
            const norvik::BandFilter& f = eq.filter(c, band);
            state.insert(state.end(), {f.g, f.k, f.m, f.s1, f.s2});
        }
    }
}

// How the banks are driven: bank a alone (process), or both (processPair), or both as the
// four lanes of processFourLanes (two channels each).
enum class Drive { alone, pair, fourLanes };

void processFourLanes(MasteringEq& a, float* aFrames, MasteringEq& b, float* bFrames, std::size_t frames) {
    std::vector<float> lanes(4 * frames);
    for (std::size_t n = 0; n < frames; ++n) {
        lanes[4 * n] = aFrames[2 * n];
        lanes[4 * n + 1] = aFrames[2 * n + 1];
        lanes[4 * n + 2] = bFrames[2 * n];
        lanes[4 * n + 3] = bFrames[2 * n + 1];
    }
    MasteringEq::processFourLanes(a, b, lanes.data(), frames);
    for (std::size_t n = 0; n < frames; ++n) {
        aFrames[2 * n] = lanes[4 * n];
        aFrames[2 * n + 1] = lanes[4 * n + 1];
        bFrames[2 * n] = lanes[4 * n + 2];
        bFrames[2 * n + 1] = lanes[4 * n + 3];
    }
}

// Bank a on aChannels channels alone (bChannels 0) or together with bank b, over blocks of
// varied sizes.
Outcome run(simd::Level level, double rate, unsigned aChannels, unsigned bChannels, const Settings& settings,
            const std::vector<float>& signal, Drive drive = Drive::pair) {
    const std::size_t blocks[] = {512, 1, 333, 4096, 17, 64};
    simd::ScopedLevel scope(level);
    MasteringEq a;
    MasteringEq b;
    a.prepare(rate, aChannels);
    b.prepare(rate, bChannels == 0 ? 2 : bChannels);
    for (unsigned band = 0; band < 4; ++band) {
        a.setBand(band, settings.start[band], true);
        // The second bank gets its own settings per channel, as mid and side do.
        b.setChannelBand(0, band, settings.later[band], true);
        b.setChannelBand(1, band, settings.start[band], true);
    }
    const std::size_t frames = signal.size() / 2;
    Outcome outcome;
    outcome.a.resize(frames * aChannels);
    outcome.b.resize(frames * (bChannels == 0 ? 2 : bChannels));
    for (std::size_t n = 0; n < frames; ++n) {
        for (unsigned c = 0; c < aChannels; ++c) outcome.a[n * aChannels + c] = signal[2 * n + c];
        for (unsigned c = 0; c < bChannels; ++c) outcome.b[n * bChannels + c] = signal[2 * n + 1 - c];
    }
    std::size_t start = 0;
    for (std::size_t i = 0; start < frames; ++i) {
        if (i == 1) {
            for (unsigned band = 0; band < 4; ++band) {
                a.setBand(band, settings.later[band], false);
                b.setChannelBand(1, band, settings.later[band], false);
            }
            if (settings.disableLater) {
                a.setEnabled(false, false);
                b.setEnabled(false, false);
            }
        }
        const std::size_t size = std::min(blocks[i % std::size(blocks)], frames - start);
        if (bChannels == 0) {
            a.process(outcome.a.data() + start * aChannels, size);
        } else if (drive == Drive::fourLanes) {
            processFourLanes(a, outcome.a.data() + start * 2, b, outcome.b.data() + start * 2, size);
        } else {
            MasteringEq::processPair(a, outcome.a.data() + start * aChannels, b, outcome.b.data() + start * bChannels,
                                     size);
        }
        start += size;
    }
    keepState(a, outcome.state);
    keepState(b, outcome.state);
    return outcome;
}

bool sameState(const std::vector<double>& expected, const std::vector<double>& actual, std::string& where) {
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (std::bit_cast<std::uint64_t>(expected[i]) != std::bit_cast<std::uint64_t>(actual[i])) {
            where = "state value " + std::to_string(i) + ": " + std::to_string(expected[i]) + " vs " +
                    std::to_string(actual[i]);
            return false;
        }
    }
    return true;
}

// Every signal (with samples near the top of the float range, which boosted bands carry
// beyond it: those runs take the scalar fallback) through every channel layout at every rate
// of the latency table, in the floating-point environments a host may set.
TEST(MasteringEqLevels, EveryLevelGivesTheReferenceOutputAndState) {
    std::vector<std::pair<std::string, std::vector<float>>> inputs;
    for (Signal kind : signals) {
        std::vector<float> stereo(2 * 6000);
        const std::vector<float> left = testSignal(kind, 6000, 3);
        const std::vector<float> right = testSignal(kind, 6000, 4);
        // The second half is silent, so that the filters ring down through flushTiny's
        // threshold and the subnormal range.
        for (std::size_t n = 0; n < 3000; ++n) {
            stereo[2 * n] = left[n];
            stereo[2 * n + 1] = right[n];
        }
        inputs.emplace_back(name(kind), stereo);
    }
    std::vector<float> nearTop = testSignal(Signal::fullScaleNoise, 2 * 6000, 5);
    for (float& x : nearTop) x *= 3.3e38f;
    inputs.emplace_back("near the largest float", nearTop);

    struct Layout {
        unsigned a;
        unsigned b;
        Drive drive;
    };
    const Layout layouts[] = {
        {1, 0, Drive::alone}, {2, 0, Drive::alone}, {2, 2, Drive::pair}, {1, 2, Drive::pair}, {2, 2, Drive::fourLanes}};
    for (double rate : {8000.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0}) {
        for (const auto& [signalName, signal] : inputs) {
            for (const Settings& settings : settingsTable) {
                for (const Layout& layout : layouts) {
                    // The EQ runs no x87 code: the SSE flush modes are the environment it sees.
                    for (Environment environment : {Environment::plain, Environment::flushingHost}) {
                        EnvironmentScope floatingPoint(environment);
                        const Outcome expected =
                            run(simd::Level::reference, rate, layout.a, layout.b, settings, signal, Drive::pair);
                        if (&signal == &inputs.back().second && &settings == &settingsTable[0]) {
                            // The boosted bank carries samples past the float range, where the
                            // scalar loop writes 0: the vector form must hand those runs back.
                            EXPECT_NE(std::count(expected.a.begin(), expected.a.end(), 0.0f), 0) << rate;
                        }
                        for (simd::Level level : runnableLevels()) {
                            const Outcome actual = run(level, rate, layout.a, layout.b, settings, signal, layout.drive);
                            const std::string where = std::to_string(rate) + " Hz, " + signalName + ", " +
                                                      settings.what + ", channels " + std::to_string(layout.a) + "+" +
                                                      std::to_string(layout.b) +
                                                      (layout.drive == Drive::fourLanes ? " as four lanes" : "") + ", " +
                                                      name(environment) + ", " +
                                                      simd::name(level);
                            EXPECT_TRUE(sameBits(expected.a, actual.a)) << where << ", first bank";
                            EXPECT_TRUE(sameBits(expected.b, actual.b)) << where << ", second bank";
                            std::string state;
                            EXPECT_TRUE(sameState(expected.state, actual.state, state)) << where << ", " << state;
                        }
                    }
                }
            }
        }
    }
}

} // namespace
