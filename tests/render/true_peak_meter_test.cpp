#include "render/true_peak_kernels.h"
#include "render/true_peak_meter.h"

#include "simd/dispatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

namespace {

using norvikrender::decibels;
using norvikrender::TruePeakMeter;

// Faded in over 400 samples: an abrupt start would ring (a real overshoot, not the one
// under test).
std::vector<double> sine(double cyclesPerSample, double phase, double amplitude, std::size_t frames) {
    std::vector<double> x(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const double fade = i < 400 ? 0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(i) / 400) : 1.0;
        x[i] = fade * amplitude * std::sin(2 * std::numbers::pi * cyclesPerSample * static_cast<double>(i) + phase);
    }
    return x;
}

// A sine at a quarter of the rate sampled 45 degrees off its crests: every sample sits at
// 0.707 of the peak, which only the interpolated signal reaches.
TEST(TruePeakMeter, FindsThePeakBetweenSamples) {
    TruePeakMeter meter(1);
    const auto x = sine(0.25, std::numbers::pi / 4, 1.0, 4000);
    meter.process(x.data(), x.size());
    EXPECT_NEAR(decibels(meter.samplePeak()), -3.01, 0.01);
    EXPECT_NEAR(decibels(meter.truePeak()), 0.0, 0.01);
}

// Across the band and every phase, the reading stays within what 4x sampling of the
// interpolated signal allows: never above the real crest, at most 0.45 dB below it.
TEST(TruePeakMeter, ReadsSinesAcrossTheBandWithinTheInterpolationBounds) {
    for (const double f : {0.02, 0.1, 0.2, 0.25, 0.3, 0.4, 0.45}) {
        for (int k = 0; k < 8; ++k) {
            TruePeakMeter meter(1);
            const auto x = sine(f, k * std::numbers::pi / 16, 0.5, 6000);
            meter.process(x.data(), x.size());
            const double error = decibels(meter.truePeak() / 0.5);
            EXPECT_LT(error, 0.01) << f << " " << k;
            EXPECT_GT(error, -0.45) << f << " " << k;
        }
    }
}

TEST(TruePeakMeter, ReadsLowFrequenciesAsTheirSamplePeakAndNeverBelowIt) {
    TruePeakMeter meter(2);
    const auto left = sine(0.01, 0.3, 0.5, 3000);
    std::vector<double> stereo(left.size() * 2, 0.0);
    for (std::size_t i = 0; i < left.size(); ++i)
        stereo[2 * i + 1] = left[i]; // right channel only
    meter.process(stereo.data(), left.size());
    EXPECT_NEAR(meter.truePeak(), meter.samplePeak(), 1e-3);
    EXPECT_GE(meter.truePeak(), meter.samplePeak());

    TruePeakMeter impulse(1);
    const double one[5] = {0, 0, -0.9, 0, 0};
    impulse.process(one, 5);
    impulse.flush();
    EXPECT_DOUBLE_EQ(impulse.samplePeak(), 0.9);
    EXPECT_GE(impulse.truePeak(), 0.9 - 1e-12);
}

// The meter against the plain form of the same interpolator: every phase (the identity
// too when asked) of every sample, one output at a time, each channel on its own, each
// output summed tap by tap from tap 0.
double plainTruePeak(const std::vector<double>& interleaved, int channels, bool withIdentity = true) {
    const auto& kernel = TruePeakMeter::taps();
    const auto stride = static_cast<std::size_t>(channels);
    double peak = 0;
    for (std::size_t c = 0; c < stride; ++c) {
        std::vector<double> x(TruePeakMeter::tapsPerPhase - 1, 0.0);
        for (std::size_t i = c; i < interleaved.size(); i += stride)
            x.push_back(std::isfinite(interleaved[i]) ? interleaved[i] : 0.0);
        x.insert(x.end(), TruePeakMeter::tapsPerPhase, 0.0);
        for (std::size_t n = TruePeakMeter::tapsPerPhase - 1; n < x.size(); ++n) {
            peak = std::max(peak, std::abs(x[n]));
            for (int p = 0; p < (withIdentity ? TruePeakMeter::phases : TruePeakMeter::identityPhase); ++p) {
                const auto& phase = kernel[static_cast<std::size_t>(p)];
                double y = phase[0] * x[n];
                for (std::size_t k = 1; k < phase.size(); ++k)
                    y = y + phase[k] * x[n - k];
                peak = std::max(peak, std::abs(y));
            }
        }
    }
    return peak;
}

struct MeterCase {
    const char* name;
    int channels;
    std::vector<double> signal;
};

// Signals where skipping, the stretches' and blocks' edges, the vector forms' tails and
// extreme values could go wrong.
std::vector<MeterCase> meterCases() {
    std::uint64_t state = 12345;
    auto noise = [&] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(state >> 11) / 9007199254740992.0 * 2 - 1;
    };
    std::vector<MeterCase> cases;
    std::vector<double> music;
    for (int i = 0; i < 30000; ++i) {
        // Quiet with a loud burst late (skipped blocks first, filtered ones after), then an
        // overshooting square edge.
        const double level = i > 21000 && i < 23000 ? 0.9 : 0.1;
        music.push_back(level * std::sin(0.05 * i) + 0.05 * noise());
        music.push_back(i > 26000 ? (i / 40 % 2 ? 0.95 : -0.95) : 0.2 * noise());
    }
    cases.push_back({"music-like stereo", 2, music});
    std::vector<double> white;
    for (int i = 0; i < 9001; ++i)
        white.push_back(i % 3001 == 7 ? std::numeric_limits<double>::quiet_NaN()
                                      : (i % 4001 == 9 ? -std::numeric_limits<double>::infinity() : noise()));
    cases.push_back({"white noise with NaN and infinity", 1, white});
    std::vector<double> nyquist;
    for (int i = 0; i < 5000; ++i)
        nyquist.push_back((i % 2 ? 0.8 : -0.8) * std::sin(0.001 * i));
    cases.push_back({"near-Nyquist tone", 1, nyquist});
    std::vector<double> square;
    for (int i = 0; i < 7000; ++i)
        square.push_back(i / 17 % 2 ? 1.0 : -1.0);
    cases.push_back({"full-scale square wave", 1, square});
    // Lone pulses at and next to the stretches' edges (every 32 frames) after silence: only
    // the window reaching back into the stretch before finds the overshoot there.
    std::vector<double> pulses(3 * 4100, 0.0);
    for (const std::size_t at : {31u, 32u, 33u, 2047u, 2048u, 2049u, 4095u + 2048u})
        pulses[2 * at + at % 2] = at % 3 ? 0.7 : -0.5;
    cases.push_back({"pulses at the edges", 2, pulses});
    cases.push_back({"silence", 2, std::vector<double>(5000, 0.0)});
    std::vector<double> subnormal, huge;
    for (int i = 0; i < 3000; ++i) {
        subnormal.push_back(noise() * 1e-310);
        huge.push_back(noise() * (i % 500 == 3 ? 3e30 : 1e30));
    }
    cases.push_back({"subnormal samples", 1, subnormal});
    cases.push_back({"values near 1e30", 2, huge});
    return cases;
}

// In uneven pieces, as a render hands them over.
double meterReading(const MeterCase& c) {
    TruePeakMeter meter(c.channels);
    const auto frames = c.signal.size() / static_cast<std::size_t>(c.channels);
    for (std::size_t at = 0, piece = 1; at < frames; at += piece, piece = piece * 7 % 5003 + 1)
        meter.process(c.signal.data() + at * static_cast<std::size_t>(c.channels), std::min(piece, frames - at));
    meter.flush();
    return meter.truePeak();
}

// Whatever it leaves out and whichever vector form runs, the meter reads exactly the
// largest output of filtering every interpolating phase of every sample (and the largest
// sample): the reading of the meter that filtered every output, bit for bit.
TEST(TruePeakMeter, ReadsTheLargestOutputExactlyAtEveryLevel) {
    for (const auto& c : meterCases()) {
        const double plain = plainTruePeak(c.signal, c.channels, false);
        for (const simd::Level level : simd::levels) {
            if (level > simd::supportedLevel())
                continue;
            const simd::ScopedLevel cap(level);
            EXPECT_EQ(meterReading(c), plain) << c.name << " at " << simd::name(level);
        }
    }
}

// Filtering the identity phase too would change the reading only by its taps' rounding.
TEST(TruePeakMeter, ReadsWhatThePlainInterpolatorReads) {
    for (const auto& c : meterCases()) {
        const double plain = plainTruePeak(c.signal, c.channels);
        EXPECT_NEAR(meterReading(c), plain, plain * 1e-14) << c.name;
    }
}

// The vector forms against the scalar one on their own, over every length up to a few of
// their groups (their tails) and every start, on noise with a wide range of magnitudes.
TEST(TruePeakKernels, EveryFormGivesTheScalarResult) {
    std::vector<double> taps;
    for (std::size_t p = 0; p < norvikrender::truepeak::interpolatingPhases; ++p)
        for (const double t : TruePeakMeter::taps()[p])
            taps.push_back(t);
    std::vector<double> x;
    std::uint64_t state = 99;
    for (int i = 0; i < 200; ++i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        x.push_back(std::ldexp(static_cast<double>(state >> 11) / 9007199254740992.0 - 0.5, static_cast<int>(i % 41) - 20));
    }
    using Form = double (*)(const double*, const double*, std::size_t);
    std::vector<std::pair<const char*, Form>> forms = {{"sse2", &norvikrender::truepeak::peakSse2}};
    if (simd::supportedLevel() >= simd::Level::avx2)
        forms.push_back({"avx2", &norvikrender::truepeak::peakAvx2});
    for (std::size_t start = 15; start < 20; ++start) {
        for (std::size_t frames = 0; frames <= 40; ++frames) {
            const double expected = norvikrender::truepeak::peakReference(taps.data(), x.data() + start, frames);
            for (const auto& [name, form] : forms)
                ASSERT_EQ(form(taps.data(), x.data() + start, frames), expected) << name << " " << start << " " << frames;
        }
    }
}

// The plain form's reading of each window: the outputs at the samples of frames
// [starts[w], starts[w + 1]) (the flush's in the last window), each window read on its own.
std::vector<double> plainWindowPeaks(const std::vector<double>& interleaved, int channels,
                                     const std::vector<std::size_t>& starts) {
    const auto& kernel = TruePeakMeter::taps();
    const auto stride = static_cast<std::size_t>(channels);
    std::vector<double> peaks(starts.size() - 1, 0.0);
    for (std::size_t c = 0; c < stride; ++c) {
        std::vector<double> x(TruePeakMeter::tapsPerPhase - 1, 0.0);
        for (std::size_t i = c; i < interleaved.size(); i += stride)
            x.push_back(std::isfinite(interleaved[i]) ? interleaved[i] : 0.0);
        x.insert(x.end(), TruePeakMeter::tapsPerPhase, 0.0);
        std::size_t w = 0;
        for (std::size_t n = TruePeakMeter::tapsPerPhase - 1; n < x.size(); ++n) {
            const std::size_t frame = n - (TruePeakMeter::tapsPerPhase - 1);
            while (w + 2 < starts.size() && frame >= starts[w + 1])
                ++w;
            peaks[w] = std::max(peaks[w], std::abs(x[n]));
            for (int p = 0; p < TruePeakMeter::identityPhase; ++p) {
                const auto& phase = kernel[static_cast<std::size_t>(p)];
                double y = phase[0] * x[n];
                for (std::size_t k = 1; k < phase.size(); ++k)
                    y = y + phase[k] * x[n - k];
                peaks[w] = std::max(peaks[w], std::abs(y));
            }
        }
    }
    return peaks;
}

// Windows read what the plain form reads of their own frames, bit for bit at every level,
// however a window is handed in; the file's reading stays the same with them.
TEST(TruePeakMeter, ReadsEachWindowExactlyAndTheFileAsWithout) {
    for (const auto& c : meterCases()) {
        const auto frames = c.signal.size() / static_cast<std::size_t>(c.channels);
        // Uneven windows, among them ones shorter than a stretch and than the filter.
        std::vector<std::size_t> starts = {0};
        for (std::size_t length = 7; starts.back() + length < frames; length = length * 5 % 3001 + 3)
            starts.push_back(starts.back() + length);
        starts.push_back(frames);
        const auto expected = plainWindowPeaks(c.signal, c.channels, starts);
        for (const simd::Level level : simd::levels) {
            if (level > simd::supportedLevel())
                continue;
            const simd::ScopedLevel cap(level);
            TruePeakMeter meter(c.channels);
            std::vector<double> peaks;
            for (std::size_t w = 0; w + 1 < starts.size(); ++w) {
                for (std::size_t at = starts[w], piece = 5; at < starts[w + 1]; at += piece, piece = piece * 3 % 997 + 1)
                    meter.process(c.signal.data() + at * static_cast<std::size_t>(c.channels),
                                  std::min(piece, starts[w + 1] - at));
                if (w + 2 == starts.size())
                    meter.flush();
                peaks.push_back(meter.windowPeak());
                meter.startWindow();
            }
            EXPECT_EQ(peaks, expected) << c.name << " at " << simd::name(level);
            EXPECT_EQ(meter.truePeak(), meterReading(c)) << c.name << " at " << simd::name(level);
        }
    }
}

TEST(TruePeakMeter, CountsNonFiniteSamplesAsSilence) {
    TruePeakMeter meter(1);
    const double x[4] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 0.25, 0};
    meter.process(x, 4);
    meter.flush();
    EXPECT_DOUBLE_EQ(meter.samplePeak(), 0.25);
    EXPECT_TRUE(std::isfinite(meter.truePeak()));
    EXPECT_LT(meter.truePeak(), 0.3);
    EXPECT_EQ(decibels(0), -std::numeric_limits<double>::infinity());
}

} // namespace
