/*
 * Exercises a four-band equaliser for one or two channels from the outside: how band settings are
 * limited, when coefficients glide or jump, and which samples come out. The usual path is to
 * prepare an instance, set its bands, run a block in place and then look at the samples or the
 * filter fields. Samples are interleaved, and the length given to process counts frames, not
 * samples. Where exactness matters, a run is compared with its own input or with a second
 * instance, so no recorded output is needed.
 */
#include "norvik/dsp/mastering_eq.h"

#include "support/allocation_counter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

using norvik::Band;
using norvik::MasteringEq;

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();
const double pi = 3.14159265358979323846;

// The same seed gives the same samples on every run. The sequence may differ between standard
// libraries, which does not matter because results are compared with each other and not with
// stored values.
std::vector<float> noise(std::size_t count, unsigned seed = 7) {
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> level(-0.9f, 0.9f);
    std::vector<float> samples(count);
    for (float& s : samples) s = level(generator);
    return samples;
}

// Comparing bytes tells -0.0 from 0.0, which == would not. The size check comes first so that
// memcmp cannot read past the shorter vector.
bool bitIdentical(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// A bank with every band boosted, as loud as the controls allow.
void boostAll(MasteringEq& eq, double gain, bool immediate) {
    // The gain is in decibels and may be negative; one test passes -10. setBand writes both
    // channels, so the tests can read either one afterwards.
    const double centres[4] = {80, 350, 2500, 10000};
    for (unsigned b = 0; b < 4; ++b) eq.setBand(b, Band{centres[b], gain, 1.0, true}, immediate);
}

TEST(MasteringEq, ZeroGainIsBitIdentical) {
    for (unsigned channels : {1u, 2u}) {
        MasteringEq eq;
        eq.prepare(44100, channels);
        // The bands stay enabled, so the pass-through has to come from the gain itself: 0 dB is a
        // factor of 1, which leaves a gain term of 1 - 1 = 0.
        const double frequencies[4] = {30, 1500, 600, 19000};
        for (unsigned b = 0; b < 4; ++b) eq.setBand(b, Band{frequencies[b], 0.0, 7.0, true}, false);
        const auto input = noise(4096 * channels);
        auto output = input;
        eq.process(output.data(), 4096);
        EXPECT_TRUE(bitIdentical(output, input)) << channels << " channels";
    }
}

TEST(MasteringEq, PeakingBandResponse) {
    MasteringEq eq;
    eq.prepare(48000, 2);
    eq.setBand(1, Band{1000, 6, 1, true}, true);
    // At its centre a peaking band has its set gain, here 10^(6/20), about 1.995. Far away it only
    // approaches 1, hence the loose tolerance at 20 Hz and 20 kHz.
    EXPECT_NEAR(eq.response(1, 1000), std::pow(10.0, 6.0 / 20.0), 1e-9);
    EXPECT_NEAR(eq.response(1, 20), 1.0, 0.01);
    EXPECT_NEAR(eq.response(1, 20000), 1.0, 0.01);
    EXPECT_EQ(eq.response(1, 0), 1.0);
    // Untouched bands and bands that do not exist are flat.
    EXPECT_NEAR(eq.response(0, 1000), 1.0, 1e-15);
    EXPECT_EQ(eq.response(4, 1000), 1.0);
    // A NaN frequency comes back as NaN, unlike a NaN in a band's settings, which is replaced by a
    // usable value.
    EXPECT_TRUE(std::isnan(eq.response(1, nan)));
}

TEST(MasteringEq, ResponseReadsTheChosenChannel) {
    MasteringEq eq;
    eq.prepare(48000, 2);
    // The change is not immediate and no block runs, yet the full -12 dB (a factor of about 0.251)
    // is expected: response describes the requested setting, not the point the glide has reached.
    eq.setChannelBand(1, 2, Band{2500, -12, 2, true}, false);
    EXPECT_NEAR(eq.response(0, 2, 2500), 1.0, 1e-15);
    EXPECT_NEAR(eq.response(1, 2, 2500), std::pow(10.0, -12.0 / 20.0), 1e-9);
    // Reading with a channel index that is too high gives the last channel, whereas writing with
    // one is ignored. The form without a channel reads channel 0.
    EXPECT_EQ(eq.response(7, 2, 2500), eq.response(1, 2, 2500));
    EXPECT_EQ(eq.response(2, 2500), eq.response(0, 2, 2500));
}

// The filter that runs must be the one that response describes: the steady-state gain
// of a sine equals the magnitude response at its frequency.
TEST(MasteringEq, ProcessedSineFollowsResponse) {
    MasteringEq eq;
    eq.prepare(48000, 1);
    eq.setBand(0, Band{120, -9, 0.7, true}, true);
    eq.setBand(1, Band{1000, 6, 1, true}, true);
    eq.setBand(2, Band{3000, 4, 3, true}, true);
    eq.setBand(3, Band{12000, 12, 0.5, true}, true);
    for (double f : {100.0, 1000.0, 3000.0, 12000.0}) {
        // Clears the tail of the previous sine, which would otherwise leak into this measurement.
        // The coefficients survive a reset, so the bands need not be set again.
        eq.reset();
        // The first 0.2 s are left out so that the onset transient has died away. The 0.5 s window
        // then holds 50 periods at 100 Hz and 6000 at 12 kHz, so no partial period skews the sums.
        const std::size_t settle = 9600;
        const std::size_t window = 24000;  // a whole number of periods of every frequency
        std::vector<float> signal(settle + window);
        for (std::size_t n = 0; n < signal.size(); ++n) {
            signal[n] = static_cast<float>(0.25 * std::sin(2 * pi * f * static_cast<double>(n) / 48000));
        }
        auto output = signal;
        eq.process(output.data(), output.size());
        double in = 0;
        double out = 0;
        for (std::size_t n = settle; n < signal.size(); ++n) {
            in += double(signal[n]) * signal[n];
            out += double(output[n]) * output[n];
        }
        // The bands run one after another, so their magnitudes multiply. Both sums cover the same
        // samples, so the count cancels and the root of their ratio is the gain.
        double expected = 1.0;
        for (unsigned b = 0; b < 4; ++b) expected *= eq.response(b, f);
        EXPECT_NEAR(std::sqrt(out / in), expected, 2e-3 * expected) << f << " Hz";
    }
}

TEST(MasteringEq, SettingsAreSanitised) {
    struct Case {
        unsigned band;
        Band given;
        Band stored;
    };
    // Finite values are pulled to the nearest limit: gain -40 becomes -18, Q 50 becomes 12, and
    // band 1 at 5000 Hz stops at 2000. Values that are not finite go to a default instead, so an
    // infinite gain becomes 0 and not the upper limit.
    const Case cases[] = {
        {1, {5000, 3, 1, true}, {2000, 3, 1, true}},
        {3, {nan, 3, 1, true}, {10000, 3, 1, true}},
        {2, {-inf, 0, 1, false}, {2500, 0, 1, false}},
        {0, {nan, 0, 1, true}, {80, 0, 1, true}},
        {0, {1, 0, 1, true}, {20, 0, 1, true}},
        {1, {350, nan, inf, true}, {350, 0, 1, true}},
        {2, {2500, 0, 50, true}, {2500, 0, 12, true}},
        {2, {2500, 0, 0, true}, {2500, 0, 0.2, true}},
        {3, {2500, -40, 1, true}, {2500, -18, 1, true}},
        {3, {2500, inf, 1, true}, {2500, 0, 1, true}},
    };
    for (const auto& c : cases) {
        // There is no prepare here: settings must be accepted and limited before a sample rate has
        // been given.
        MasteringEq eq;
        eq.setChannelBand(0, c.band, c.given, true);
        const Band& s = eq.settings(0, c.band);
        EXPECT_EQ(s.frequency, c.stored.frequency) << "band " << c.band;
        EXPECT_EQ(s.gain, c.stored.gain) << "band " << c.band;
        EXPECT_EQ(s.q, c.stored.q) << "band " << c.band;
        EXPECT_EQ(s.enabled, c.stored.enabled) << "band " << c.band;
        EXPECT_EQ(eq.settings(1, c.band).frequency, 1000.0) << "the other channel keeps its settings";
    }
}

TEST(MasteringEq, FrequencyIsLimitedBelowNyquist) {
    MasteringEq eq;
    eq.prepare(44100, 2);
    eq.setBand(3, Band{20000, 6, 1, true}, true);
    EXPECT_EQ(eq.settings(0, 3).frequency, 20000.0);
    // The stored setting keeps 20000 Hz; only the coefficient is limited, to 0.45 of the rate
    // (0.45 * 44100 = 19845). The tangent grows without bound towards half the rate, so the limit
    // keeps it moderate, here about 6.3.
    EXPECT_EQ(eq.filter(0, 3).targetG, std::tan(pi * 19845.0 / 44100.0));
    EXPECT_EQ(eq.filter(1, 3).g, eq.filter(0, 3).targetG);
}

TEST(MasteringEq, PrepareClampsRateAndChannels) {
    struct Case {
        double rate;
        unsigned channels;
        double preparedRate;
        unsigned preparedChannels;
    };
    // A rate that is not finite becomes 48000, while a finite one is clamped to 8000 up to 384000.
    // Channel counts are clamped to 1 or 2.
    const Case cases[] = {{nan, 0, 48000, 1}, {1e6, 3, 384000, 2}, {-inf, 1, 48000, 1},
                          {1000, 2, 8000, 2}, {44100, 1, 44100, 1}};
    for (const auto& c : cases) {
        MasteringEq eq;
        eq.prepare(c.rate, c.channels);
        EXPECT_EQ(eq.preparedRate(), c.preparedRate) << c.rate;
        EXPECT_EQ(eq.preparedChannels(), c.preparedChannels) << c.channels;
    }
}

// Covers coefficients, targets, filter states and settings of all eight channel and band pairs,
// but not the prepared rate or the on/off switch.
void expectSameState(const MasteringEq& a, const MasteringEq& b) {
    for (unsigned c = 0; c < 2; ++c) {
        for (unsigned band = 0; band < 4; ++band) {
            const auto& fa = a.filter(c, band);
            const auto& fb = b.filter(c, band);
            EXPECT_TRUE(fa.g == fb.g && fa.k == fb.k && fa.m == fb.m && fa.targetG == fb.targetG &&
                        fa.targetK == fb.targetK && fa.targetM == fb.targetM && fa.s1 == fb.s1 &&
                        fa.s2 == fb.s2)
                << c << "/" << band;
            const auto& sa = a.settings(c, band);
            const auto& sb = b.settings(c, band);
            EXPECT_TRUE(sa.frequency == sb.frequency && sa.gain == sb.gain && sa.q == sb.q &&
                        sa.enabled == sb.enabled)
                << c << "/" << band;
        }
    }
}

TEST(MasteringEq, IgnoredArgumentsChangeNothing) {
    MasteringEq eq;
    eq.prepare(48000, 2);
    // A copy serves as the snapshot. Valid channels are 0 and 1 and valid bands 0 to 3, so each
    // call below is one past the end in one index.
    const MasteringEq before = eq;
    eq.setChannelBand(2, 0, Band{100, 12, 2, true}, true);
    eq.setChannelBand(0, 4, Band{100, 12, 2, true}, true);
    eq.setBand(4, Band{100, 12, 2, true}, true);
    eq.target(2, 0, true);
    eq.target(0, 4, true);
    // A null buffer must be turned away even though the frame count is not 0.
    eq.process(nullptr, 512);
    expectSameState(eq, before);
}

TEST(MasteringEq, DisablingGlidesToExactPassThrough) {
    MasteringEq eq;
    eq.prepare(48000, 2);
    boostAll(eq, 18, true);
    auto warmUp = noise(2 * 4800, 3);
    eq.process(warmUp.data(), 4800);
    // For +18 dB the gain term is 10^(18/20) - 1, about 6.94. The check below makes sure there is
    // something to fade.
    const double m0 = eq.filter(0, 2).m;
    ASSERT_GT(m0, 2.0);

    eq.setEnabled(false, false);
    EXPECT_FALSE(eq.isEnabled());
    EXPECT_EQ(eq.filter(0, 2).targetM, 0.0);
    EXPECT_EQ(eq.filter(0, 2).m, m0) << "the switch glides";

    // One 20 ms time constant later the gain term has fallen to 1/e.
    auto block = noise(2 * 960, 4);
    // 960 frames are 20 ms at 48000 Hz. Channel 1 is compared with the value read from channel 0,
    // since both were given the same bands.
    eq.process(block.data(), 960);
    EXPECT_NEAR(eq.filter(1, 2).m, m0 * std::exp(-1.0), 1e-9);

    // At 0.6 s (28800 frames) the +18 dB bands are still fading, at 0.7 s they are done.
    auto input = noise(2 * 27840, 5);
    auto output = input;
    eq.process(output.data(), 27840);
    // After 30 time constants about 6.5e-13 of the gain term is left. A pure exponential would
    // never arrive, so the exact zeros expected after 35 require the glide to end by landing on
    // its target.
    EXPECT_NE(eq.filter(0, 0).m, 0.0);
    EXPECT_FALSE(bitIdentical(output, input));
    input = noise(2 * 4800, 6);
    output = input;
    eq.process(output.data(), 4800);
    for (unsigned c = 0; c < 2; ++c) {
        for (unsigned b = 0; b < 4; ++b) EXPECT_EQ(eq.filter(c, b).m, 0.0) << c << "/" << b;
    }
    // A new block is needed because the previous one began while the bands were still fading, so
    // it cannot equal its input.
    input = noise(2 * 1024, 8);
    output = input;
    eq.process(output.data(), 1024);
    EXPECT_TRUE(bitIdentical(output, input));
}

TEST(MasteringEq, ImmediateChangesSkipTheGlide) {
    MasteringEq eq;
    eq.prepare(48000, 2);
    boostAll(eq, 12, false);
    // Only the target has moved: the current value advances while blocks are processed, and none
    // has been.
    EXPECT_EQ(eq.filter(0, 1).m, 0.0);
    EXPECT_GT(eq.filter(0, 1).targetM, 0.0);
    // The switch is already on, yet the call still matters: its immediate flag takes every band to
    // its target at once.
    eq.setEnabled(true, true);
    EXPECT_EQ(eq.filter(1, 1).m, eq.filter(1, 1).targetM);
    eq.setEnabled(false, true);
    EXPECT_EQ(eq.filter(1, 1).m, 0.0);
    // A band switched off on its own also has no gain term.
    eq.setEnabled(true, true);
    eq.setChannelBand(0, 1, Band{350, 12, 1, false}, true);
    EXPECT_EQ(eq.filter(0, 1).m, 0.0);
    EXPECT_GT(eq.filter(1, 1).m, 0.0);
}

// Both channels see the same band settings, so a mono run must equal each channel of a
// stereo run with the same signal on both sides, and must stay within its frames.
TEST(MasteringEq, MonoUsesOneSamplePerFrame) {
    const std::size_t frames = 2048;
    const auto signal = noise(frames, 11);
    MasteringEq mono;
    mono.prepare(48000, 1);
    boostAll(mono, 9, true);
    auto monoBuffer = signal;
    // A sentinel behind the last frame. A mono run that took two samples per frame would go past
    // the 2048 samples and overwrite it.
    monoBuffer.push_back(123.0f);
    mono.process(monoBuffer.data(), frames);
    EXPECT_EQ(monoBuffer.back(), 123.0f);

    MasteringEq stereo;
    stereo.prepare(48000, 2);
    boostAll(stereo, 9, true);
    std::vector<float> stereoBuffer(2 * frames);
    for (std::size_t n = 0; n < frames; ++n) stereoBuffer[2 * n] = stereoBuffer[2 * n + 1] = signal[n];
    stereo.process(stereoBuffer.data(), frames);
    for (std::size_t n = 0; n < frames; ++n) {
        ASSERT_EQ(monoBuffer[n], stereoBuffer[2 * n]) << n;
        ASSERT_EQ(monoBuffer[n], stereoBuffer[2 * n + 1]) << n;
    }
}

TEST(MasteringEq, ChannelBanksAreIndependent) {
    MasteringEq eq;
    eq.prepare(48000, 2);
    eq.setChannelBand(0, 2, Band{2500, 12, 1, true}, true);
    const auto signal = noise(2 * 2048, 12);
    auto output = signal;
    eq.process(output.data(), 2048);
    // Without this flag the test would also pass for an equaliser that does nothing at all.
    bool leftChanged = false;
    for (std::size_t n = 0; n < 2048; ++n) {
        leftChanged = leftChanged || output[2 * n] != signal[2 * n];
        ASSERT_EQ(output[2 * n + 1], signal[2 * n + 1]) << n;
    }
    EXPECT_TRUE(leftChanged);
}

TEST(MasteringEq, NonFiniteInputCountsAsSilence) {
    auto input = noise(2 * 1000, 13);
    auto zeroed = input;
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    // The bad samples land at 100, 401 and 702. In interleaved stereo the even positions are left
    // and the odd one is right, so both channels get one. If such a value entered the filter
    // states, it would spoil everything after it, not just its own sample.
    for (std::size_t i = 0; i < 3; ++i) {
        input[100 + 301 * i] = bad[i];
        zeroed[100 + 301 * i] = 0.0f;
    }
    MasteringEq a;
    MasteringEq b;
    for (MasteringEq* eq : {&a, &b}) {
        eq->prepare(48000, 2);
        boostAll(*eq, 15, true);
    }
    a.process(input.data(), 1000);
    b.process(zeroed.data(), 1000);
    EXPECT_TRUE(bitIdentical(input, zeroed));
}

TEST(MasteringEq, OutputBeyondSinglePrecisionIsWrittenAsZero) {
    MasteringEq eq;
    eq.prepare(48000, 1);
    eq.setBand(3, Band{12000, 18, 1, true}, true);
    std::vector<float> signal(4800);
    // Two samples up and two down repeat every 4 samples, which is 12 kHz at 48000 Hz, the centre
    // of the boosted band. The output heads for 3e38 * 7.94, about 2.4e39, while a float ends near
    // 3.4e38.
    for (std::size_t n = 0; n < signal.size(); ++n) signal[n] = n % 4 < 2 ? 3e38f : -3e38f;
    eq.process(signal.data(), signal.size());
    std::size_t zeros = 0;
    for (float s : signal) {
        ASSERT_TRUE(std::isfinite(s));
        zeros += s == 0.0f;
    }
    // Well below the 4800 samples, which leaves room for the onset, when the output may still fit
    // a float.
    EXPECT_GT(zeros, 1000u);
}

TEST(MasteringEq, ResetClearsStatesAndKeepsCoefficients) {
    MasteringEq used;
    MasteringEq fresh;
    for (MasteringEq* eq : {&used, &fresh}) {
        eq->prepare(48000, 2);
        boostAll(*eq, -10, true);
    }
    auto warmUp = noise(2 * 500, 14);
    used.process(warmUp.data(), 500);
    used.reset();
    std::vector<float> a(2 * 256, 0.0f);
    // A single impulse on the left shows the whole filter: any state left over from the warm-up,
    // or any coefficient changed by reset, would make the two answers differ.
    a[0] = 1.0f;
    auto b = a;
    used.process(a.data(), 256);
    fresh.process(b.data(), 256);
    EXPECT_TRUE(bitIdentical(a, b));
}

TEST(MasteringEq, NothingOnTheAudioPathAllocates) {
    MasteringEq eq;
    eq.prepare(48000, 2);
    // Built before the counter starts, since the vector itself allocates. For the same reason the
    // results are kept in variables and checked after the counter's scope ends.
    auto buffer = noise(2 * 512, 15);
    double response = 0;
    std::size_t allocations = 0;
    {
        norvik::testing::AllocationCounter counter;
        boostAll(eq, 6, false);
        eq.setChannelBand(1, 0, Band{nan, 3, 2, true}, false);
        eq.setEnabled(false, false);
        eq.target(0, 0, true);
        eq.process(buffer.data(), 512);
        eq.reset();
        response = eq.response(2, 1000);
        allocations = counter.count();
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(response, 1.0) << "the switch is off";
}

} // namespace
