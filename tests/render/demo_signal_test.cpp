#include "render/demo_signal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

double rms(const std::vector<double>& x, std::size_t firstFrame, std::size_t frames) {
    double sum = 0;
    for (std::size_t i = firstFrame * 2; i < (firstFrame + frames) * 2; ++i)
        sum += x[i] * x[i];
    return std::sqrt(sum / static_cast<double>(frames * 2));
}

// Loud (peak at -0.2 dBFS), stereo, the same every time, and dynamic: the break bar
// (seconds 4 to 6) is well below the full bars around it.
TEST(DemoSignal, IsLoudDynamicStereoAndRepeatable) {
    const auto demo = norvikrender::demoSignal(44100, 8.0);
    ASSERT_EQ(demo.size(), 8u * 44100u * 2u);
    EXPECT_EQ(demo, norvikrender::demoSignal(44100, 8.0));
    double peak = 0;
    for (double x : demo)
        peak = std::max(peak, std::abs(x));
    EXPECT_NEAR(20 * std::log10(peak), -0.2, 1e-9);
    const double full = rms(demo, 0, 4 * 44100);
    const double quiet = rms(demo, 4 * 44100, 2 * 44100);
    EXPECT_GT(20 * std::log10(full / quiet), 6.0);
    EXPECT_GT(full, 0.15);
    // The two sides differ (panned hats, detuned pad).
    double difference = 0;
    for (std::size_t i = 0; i < demo.size(); i += 2)
        difference = std::max(difference, std::abs(demo[i] - demo[i + 1]));
    EXPECT_GT(difference, 0.01);
}

} // namespace
