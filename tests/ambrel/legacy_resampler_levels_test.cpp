#include "ambrel/legacy_resampler.h"

#include "exactness_support.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using ambrel::LegacyResampler;
using namespace ambrel::testing;

// Every rate a limiter core runs at: the host rates of the latency table at 1x, 2x and 4x.
constexpr double coreRates[] = {44100, 48000, 88200, 96000, 176400, 192000, 352800, 384000};

struct Resampled {
    std::vector<float> out;
    std::uint64_t extended = 0;
};

// The whole signal through a fresh resampler at one level, in calls of varied sizes that
// cross the internal chunk of 2048 inputs and the shortest vector run.
Resampled resample(simd::Level level, double rate, bool up, const std::vector<float>& signal) {
    const std::size_t sizes[] = {2100, 1, 31, 32, 2048, 9, 40, 700};
    simd::ScopedLevel scope(level);
    LegacyResampler resampler;
    resampler.prepare(rate, up);
    Resampled result;
    std::size_t start = 0;
    for (std::size_t call = 0; start < signal.size(); ++call) {
        const std::size_t size = std::min(sizes[call % std::size(sizes)], signal.size() - start);
        const std::vector<float> part(signal.begin() + static_cast<std::ptrdiff_t>(start),
                                      signal.begin() + static_cast<std::ptrdiff_t>(start + size));
        const std::vector<float> out = resampler.process(part);
        result.out.insert(result.out.end(), out.begin(), out.end());
        start += size;
    }
    result.extended = resampler.extendedSums();
    return result;
}

TEST(LegacyResamplerLevels, EveryLevelGivesTheReferenceOutput) {
    for (double rate : coreRates) {
        for (bool up : {true, false}) {
            for (Signal kind : signals) {
                const std::vector<float> signal = testSignal(kind, 4500, static_cast<std::uint64_t>(rate) + up);
                for (Environment environment : environments) {
                    EnvironmentScope scope(environment);
                    const Resampled expected = resample(simd::Level::reference, rate, up, signal);
                    for (simd::Level level : runnableLevels()) {
                        const Resampled actual = resample(level, rate, up, signal);
                        EXPECT_TRUE(sameBits(expected.out, actual.out))
                            << rate << (up ? " Hz up, " : " Hz down, ") << name(kind) << ", " << name(environment)
                            << ", " << simd::name(level);
                        if (kind == Signal::music && level != simd::Level::reference) {
                            // The vector sums decide all but a rare few outputs (those close to a
                            // rounding boundary; more of them near zero crossings).
                            EXPECT_LE(actual.extended, actual.out.size() / 100) << rate << (up ? " up" : " down");
                        }
                    }
                }
            }
        }
    }
}

} // namespace
