#include "render/true_peak_meter.h"

#include <gtest/gtest.h>

#include <cmath>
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
