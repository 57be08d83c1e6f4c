// The renderer's loudness and true-peak figures on signals whose values the standards
// give: ITU-R BS.1770 (a 0 dBFS 1 kHz sine in one channel reads -3.01 LKFS), EBU Tech 3341
// (a stereo 1 kHz sine at -23 dBFS reads -23.0 LUFS) and EBU Tech 3342 (loudness range of
// level steps). Our 4x true-peak meter is held against libebur128's true-peak mode.
#include "render/demo_signal.h"
#include "render/loudness_meter.h"
#include "render/signal_meters.h"
#include "render/true_peak_meter.h"

#include <ebur128.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace {

using namespace norvikrender;

struct Segment {
    double dbfs;    // sine amplitude (peak) in dBFS; -inf for silence
    double seconds;
};

// A 1 kHz sine through the segments, the same in every channel.
std::vector<double> steps(int rate, int channels, const std::vector<Segment>& segments, double frequency = 1000) {
    std::vector<double> x;
    std::size_t n = 0;
    for (const auto& segment : segments) {
        const double amplitude = std::isfinite(segment.dbfs) ? std::pow(10.0, segment.dbfs / 20) : 0.0;
        const auto frames = static_cast<std::size_t>(segment.seconds * rate);
        for (std::size_t i = 0; i < frames; ++i, ++n) {
            const double v = amplitude * std::sin(2 * std::numbers::pi * frequency * static_cast<double>(n) / rate);
            for (int c = 0; c < channels; ++c)
                x.push_back(v);
        }
    }
    return x;
}

struct LoudnessCase {
    const char* name;
    int channels;
    std::vector<Segment> segments;
    double integrated; // LUFS
    double range;      // LU (not checked when negative)
    double tolerance;  // of the integrated loudness
};

// EBU Tech 3342 allows the loudness range 1 LU either way.
constexpr double rangeTolerance = 1.0;

TEST(LoudnessMeter, ReadsTheStandardsReferenceSignals) {
    constexpr double silence = -std::numeric_limits<double>::infinity();
    const LoudnessCase cases[] = {
        {"stereo sine at -23 dBFS", 2, {{-23, 10}}, -23.0, 0.0, 0.05},
        {"full-scale sine, one channel", 1, {{0, 5}}, -3.01, 0.0, 0.05},
        {"full-scale sine, both channels", 2, {{0, 5}}, 0.0, 0.0, 0.05},
        // Silence before and after is gated out (all but the blocks that straddle an edge:
        // without the gates it would read -23 LUFS).
        {"sine between silences", 2, {{silence, 5}, {-20, 10}, {silence, 5}}, -20.0, -1, 0.2},
        // EBU Tech 3342 cases 1 and 2: 20 s at each of two levels.
        {"steps of 10 dB", 2, {{-20, 20}, {-30, 20}}, -22.6, 10.0, 0.1},
        {"steps of 5 dB", 2, {{-20, 20}, {-15, 20}}, -16.8, 5.0, 0.1},
    };
    for (const auto& c : cases) {
        for (const int rate : {44100, 48000}) {
            const auto x = steps(rate, c.channels, c.segments);
            LoudnessMeter meter(rate, c.channels);
            // In uneven pieces, as the render loop hands them over.
            std::size_t frames = x.size() / static_cast<std::size_t>(c.channels);
            for (std::size_t at = 0, piece = 1000; at < frames; at += piece, piece = piece * 3 % 7919 + 1)
                meter.process(x.data() + at * static_cast<std::size_t>(c.channels), std::min(piece, frames - at));
            EXPECT_NEAR(meter.integrated(), c.integrated, c.tolerance) << c.name << " at " << rate;
            if (c.range >= 0) {
                EXPECT_NEAR(meter.range(), c.range, rangeTolerance) << c.name << " at " << rate;
            }
        }
    }
}

TEST(LoudnessMeter, SilenceAndNonFiniteSamples) {
    LoudnessMeter quiet(48000, 2);
    const std::vector<double> zeros(2 * 48000, 0.0);
    quiet.process(zeros.data(), 48000);
    EXPECT_EQ(quiet.integrated(), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(quiet.range(), 0.0);

    // Non-finite samples read as the silence the plug-in makes of them.
    auto clean = steps(48000, 2, {{-20, 4}});
    auto dirty = clean;
    for (std::size_t i = 0; i < dirty.size(); i += 997) {
        dirty[i] = i % 2 ? std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::infinity();
        clean[i] = 0;
    }
    LoudnessMeter a(48000, 2), b(48000, 2);
    a.process(clean.data(), clean.size() / 2);
    b.process(dirty.data(), dirty.size() / 2);
    EXPECT_EQ(a.integrated(), b.integrated());
    EXPECT_NEAR(b.integrated(), -20.0, 0.1);
}

TEST(LoudnessMeter, ShortTermReadsTheLastThreeSecondsOnly) {
    LoudnessMeter meter(48000, 2, {.range = false});
    const auto loud = steps(48000, 2, {{-10, 3}});
    const auto soft = steps(48000, 2, {{-30, 3}});
    meter.process(loud.data(), loud.size() / 2);
    EXPECT_NEAR(meter.shortTerm(), -10.0, 0.05);
    meter.process(soft.data(), soft.size() / 2);
    EXPECT_NEAR(meter.shortTerm(), -30.0, 0.05);
}

// libebur128's own figures of a signal: every mode, the frames as doubles in one call.
struct Reference {
    double integrated, range, shortTerm;
};

Reference libebur128Figures(const std::vector<double>& x, int rate, int channels) {
    ebur128_state* state = ebur128_init(static_cast<unsigned>(channels), static_cast<unsigned long>(rate),
                                        EBUR128_MODE_I | EBUR128_MODE_S | EBUR128_MODE_LRA);
    ebur128_add_frames_double(state, x.data(), x.size() / static_cast<std::size_t>(channels));
    Reference figures{};
    ebur128_loudness_global(state, &figures.integrated);
    ebur128_loudness_range(state, &figures.range);
    ebur128_loudness_shortterm(state, &figures.shortTerm);
    ebur128_destroy(&state);
    return figures;
}

// However the meter feeds libebur128 (floats where every sample of a piece is one, doubles
// otherwise, in uneven pieces) and whether or not it asks for the loudness range, the
// figures are libebur128's own to the bit: the loudness target decides on them.
TEST(LoudnessMeter, GivesLibebur128sFiguresToTheBit) {
    constexpr int rate = 44100;
    struct Case {
        const char* name;
        std::vector<double> signal;
    };
    std::vector<Case> cases = {{"doubles", demoSignal(rate, 8)}};
    cases.push_back({"floats", cases[0].signal});
    for (double& v : cases[1].signal)
        v = static_cast<float>(v);
    cases.push_back({"floats with a few doubles", cases[1].signal});
    for (std::size_t i = 5000; i < cases[2].signal.size(); i += 90001)
        cases[2].signal[i] += 1e-12;
    for (const auto& c : cases) {
        const Reference expected = libebur128Figures(c.signal, rate, 2);
        for (const bool range : {true, false}) {
            LoudnessMeter meter(rate, 2, {.range = range});
            const std::size_t frames = c.signal.size() / 2;
            for (std::size_t at = 0, piece = 777; at < frames; at += piece, piece = piece * 5 % 30011 + 1)
                meter.process(c.signal.data() + 2 * at, std::min(piece, frames - at));
            EXPECT_EQ(meter.integrated(), expected.integrated) << c.name << (range ? " with" : " without") << " range";
            EXPECT_EQ(meter.shortTerm(), expected.shortTerm) << c.name << (range ? " with" : " without") << " range";
            EXPECT_EQ(meter.range(), range ? expected.range : 0.0) << c.name;
        }
    }
}

// Each figure is measured only when chosen, and then reads as it does with every one chosen.
TEST(SignalMeters, MeasureWhatIsChosenAndNothingElse) {
    const auto x = demoSignal(44100, 4);
    auto figuresOf = [&](MeterChoice choice) {
        SignalMeters meters(44100, 2, choice);
        meters.process(x.data(), x.size() / 4);
        meters.process(x.data() + x.size() / 2, x.size() / 4);
        return meters.finish();
    };
    const LevelFigures all = figuresOf({});
    EXPECT_GT(all.truePeak, all.samplePeak);
    EXPECT_GT(all.range, 0);
    const LevelFigures unmeasured;
    const struct {
        const char* name;
        MeterChoice choice;
    } cases[] = {{"nothing", MeterChoice::nothing()},
                 {"peaks", {.peaks = true, .loudness = false, .range = false}},
                 {"loudness", {.peaks = false, .loudness = true, .range = false}},
                 {"loudness and range", {.peaks = false, .loudness = true, .range = true}}};
    for (const auto& c : cases) {
        const LevelFigures got = figuresOf(c.choice);
        EXPECT_EQ(got.samplePeak, c.choice.peaks ? all.samplePeak : unmeasured.samplePeak) << c.name;
        EXPECT_EQ(got.truePeak, c.choice.peaks ? all.truePeak : unmeasured.truePeak) << c.name;
        EXPECT_EQ(got.integrated, c.choice.loudness ? all.integrated : unmeasured.integrated) << c.name;
        EXPECT_EQ(got.range, c.choice.range ? all.range : unmeasured.range) << c.name;
    }
}

// libebur128's true peak (its interpolator and the sample peak, whichever is larger) of
// interleaved audio, in dB.
double referenceTruePeak(const std::vector<double>& x, int rate, int channels) {
    ebur128_state* state = ebur128_init(static_cast<unsigned>(channels), static_cast<unsigned long>(rate),
                                        EBUR128_MODE_TRUE_PEAK);
    ebur128_add_frames_double(state, x.data(), x.size() / static_cast<std::size_t>(channels));
    double peak = 0;
    for (int c = 0; c < channels; ++c) {
        double value = 0;
        ebur128_true_peak(state, static_cast<unsigned>(c), &value);
        peak = std::max(peak, value);
    }
    ebur128_destroy(&state);
    return decibels(peak);
}

double ourTruePeak(const std::vector<double>& x, int rate, int channels) {
    SignalMeters meters(rate, channels);
    meters.process(x.data(), x.size() / static_cast<std::size_t>(channels));
    return decibels(meters.finish().truePeak);
}

// The summary's true peak is our meter's (see SignalMeters); it reads what libebur128's
// reads to within 0.2 dB on music, sines across the band at any phase and clipped
// material, and never more than 0.6 dB apart on the sharpest transients.
TEST(TruePeakAgreement, OurMeterReadsLikeLibebur128) {
    struct Case {
        const char* name;
        std::vector<double> signal;
        int channels;
        double tolerance;
    };
    std::vector<Case> cases;
    for (const int rate : {44100, 48000}) {
        cases.clear();
        cases.push_back({"demo mix", demoSignal(rate, 3), 2, 0.2});
        for (const double f : {997.0, 5000.0, 11025.0, 15000.0}) {
            std::vector<double> sine;
            for (int i = 0; i < rate; ++i)
                sine.push_back(0.7 * std::sin(2 * std::numbers::pi * f * i / rate + 0.3));
            cases.push_back({"sine", sine, 1, 0.2});
        }
        // Clipped: a loud mix hard-clipped at -1 dBFS overshoots between samples.
        auto clipped = demoSignal(rate, 2);
        for (double& v : clipped)
            v = std::clamp(v * 2.5, -0.891, 0.891);
        cases.push_back({"clipped mix", clipped, 2, 0.2});
        // A lone full-scale pulse pair of opposite signs: the sharpest transient there is.
        std::vector<double> pulses(2000, 0.0);
        pulses[1000] = 0.9;
        pulses[1001] = -0.9;
        cases.push_back({"pulse pair", pulses, 1, 0.6});
        for (const auto& c : cases) {
            const double ours = ourTruePeak(c.signal, rate, c.channels);
            const double theirs = referenceTruePeak(c.signal, rate, c.channels);
            EXPECT_NEAR(ours, theirs, c.tolerance) << c.name << " at " << rate << " Hz";
        }
    }
}

} // namespace
