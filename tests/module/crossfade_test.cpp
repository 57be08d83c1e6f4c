// Switching "Dynamics oversampling" while audio runs: the cross-fade between paths, its
// reversal, and a restart of processing in the middle of a fade.
#include "limiter_instance.h"
#include "state_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using moduletest::Instance;
using moduletest::Planar;
using moduletest::Point;

constexpr ParamID oversampling = 332;
constexpr int block = 256;
constexpr int fadeLength = 441;  // 10 ms at 44100 Hz

double factorValue(int factor) { return factor == 4 ? 1.0 : factor == 2 ? 0.5 : 0.0; }

// A stereo instance at 44100 Hz whose "Dynamics oversampling" starts at the factor.
std::unique_ptr<Instance> limiterAt(int factor) {
    auto instance = std::make_unique<Instance>(moduletest::Setup{44100.0, 2, kSample32, block});
    norvik::Extras extras = norvik::defaultExtras();
    extras[21] = factorValue(factor);
    EXPECT_EQ(instance->setState(moduletest::processorState(ambrel::defaultRawParameters(), false, extras)),
              kResultOk);
    instance->start();
    return instance;
}

// Runs the signal in blocks, giving each point (its offset counted from the signal's
// start) to the block it falls in.
Planar runWithPoints(Instance& instance, const Planar& input, const std::vector<Point>& points) {
    const auto frames = static_cast<int>(input.front().size());
    Planar output(input.size());
    for (int first = 0; first < frames; first += block) {
        std::vector<Point> inBlock;
        for (const Point& p : points)
            if (p.offset >= first && p.offset < first + block)
                inBlock.push_back({p.id, p.offset - first, p.value});
        const Planar part = instance.run(moduletest::slice(input, first, block), inBlock);
        for (std::size_t c = 0; c < input.size(); ++c)
            output[c].insert(output[c].end(), part[c].begin(), part[c].end());
    }
    return output;
}

// Largest difference between neighbouring output samples from frame `from` on.
double largestStep(const Planar& signal, int from) {
    double step = 0.0;
    for (const auto& channel : signal)
        for (std::size_t k = static_cast<std::size_t>(from) + 1; k < channel.size(); ++k)
            step = std::max(step, std::fabs(channel[k] - channel[k - 1]));
    return step;
}

bool sameFrom(const Planar& a, const Planar& b, int from) {
    for (std::size_t c = 0; c < a.size(); ++c)
        if (!std::equal(a[c].begin() + from, a[c].end(), b[c].begin() + from))
            return false;
    return true;
}

// Largest difference between two outputs from frame `from` on.
double largestDifference(const Planar& a, const Planar& b, int from) {
    double difference = 0.0;
    for (std::size_t c = 0; c < a.size(); ++c)
        for (std::size_t k = static_cast<std::size_t>(from); k < a[c].size(); ++k)
            difference = std::max(difference, std::fabs(a[c][k] - b[c][k]));
    return difference;
}

// A sine at 0.25 (about -12 dB), below the threshold, so that every path only applies the
// make-up gain. At 100 Hz it changes by at most 0.005 from one frame to the next; at
// 1 kHz by 0.045, so that a path one frame early or late would differ by that much.
Planar music(double frequency) { return moduletest::sineSignal(2, 16 * block, frequency, 0.25, 44100.0); }
constexpr double smooth = 0.01;
constexpr int settled = 4 * block;

// After the fade the other path is heard, with the same delay and level.
TEST(CrossFade, SwitchingFactorsKeepsTheDelay) {
    const int pairs[][2] = {{1, 2}, {1, 4}, {2, 4}, {4, 1}, {2, 1}};
    for (const auto& pair : pairs) {
        SCOPED_TRACE(testing::Message() << pair[0] << "x to " << pair[1] << "x");
        auto switched = limiterAt(pair[0]);
        auto staying = limiterAt(pair[0]);
        const uint32 latency = switched->processor()->getLatencySamples();
        const int at = settled + 100;
        const Planar out = runWithPoints(*switched, music(1000.0), {{oversampling, at, factorValue(pair[1])}});
        const Planar unchanged = runWithPoints(*staying, music(1000.0), {});
        EXPECT_EQ(switched->processor()->getLatencySamples(), latency);
        EXPECT_FALSE(sameFrom(out, unchanged, at + fadeLength)) << "the other path is heard after the fade";
        // The 4x path's filters delay by 7.5 frames, counted as 8: half a frame at 1 kHz is
        // 0.023; a path a whole frame off would differ by 0.045.
        EXPECT_LT(largestDifference(out, unchanged, at + fadeLength + static_cast<int>(latency)), 0.03);
    }
}

// Going back to the heard factor while a fade towards another one runs turns the fade
// around: the output goes on without a step, the heard path is never reset, and once the
// fade is back the output is exactly that of an instance that never switched.
TEST(CrossFade, ReturningToTheHeardFactorReversesTheFade) {
    struct Case {
        int heard;
        int other;
        int into;  // frames of the fade before the return
    };
    const Case cases[] = {{1, 2, 200}, {1, 4, 1}, {2, 1, 300}, {4, 2, 440}, {2, 4, 100}, {1, 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.heard << "x towards " << c.other << "x, back after " << c.into);
        auto switched = limiterAt(c.heard);
        auto staying = limiterAt(c.heard);
        const int at = settled + 100;
        const Planar out = runWithPoints(*switched, music(100.0),
                                         {{oversampling, at, factorValue(c.other)},
                                          {oversampling, at + c.into, factorValue(c.heard)}});
        const Planar unchanged = runWithPoints(*staying, music(100.0), {});
        EXPECT_LT(largestStep(out, at + c.into), smooth);
        EXPECT_TRUE(sameFrom(out, unchanged, at + 2 * c.into));
        const auto state = moduletest::parseState(switched->state());
        ASSERT_TRUE(state);
        EXPECT_EQ(state->extras[21], factorValue(c.heard));
    }
}

// A restart in the middle of a fade ends it on the factor the setting names: afterwards
// the instance sounds exactly like one that ran at that factor all along.
TEST(CrossFade, RestartDuringAFadeSettlesOnTheNamedFactor) {
    auto switched = limiterAt(1);
    auto atTwo = limiterAt(2);
    auto atOne = limiterAt(1);
    const Planar before = moduletest::slice(music(100.0), 0, 8 * block);
    runWithPoints(*switched, before, {{oversampling, 7 * block + 100, factorValue(2)}});
    runWithPoints(*atTwo, before, {});
    runWithPoints(*atOne, before, {});
    for (Instance* instance : {switched.get(), atTwo.get(), atOne.get()}) {
        ASSERT_EQ(instance->processor()->setProcessing(false), kResultOk);
        ASSERT_EQ(instance->processor()->setProcessing(true), kResultOk);
    }
    const Planar after = moduletest::slice(music(100.0), 8 * block, 8 * block);
    const Planar out = runWithPoints(*switched, after, {});
    EXPECT_EQ(out, runWithPoints(*atTwo, after, {}));
    EXPECT_NE(out, runWithPoints(*atOne, after, {}));
}

} // namespace
