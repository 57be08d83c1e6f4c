// The processor's state stream through getState and setState.
#include "limiter_instance.h"
#include "state_bytes.h"

#include "ambvst/plugin_ids.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using moduletest::Instance;
using moduletest::Planar;

// A state far from the defaults: every raw value and extra changed, bypass on.
ambrel::RawParameters unusualRaw() { return {-1234, -2500, 5000, -300, -450, 0, -150, 1, 0, 7}; }

norvik::Extras unusualExtras() {
    std::mt19937 generator(5);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    norvik::Extras extras{};
    for (double& value : extras)
        value = uniform(generator);
    extras[21] = 0.5;  // "Dynamics oversampling" 2x, which every rate used here allows
    return extras;
}

TEST(State, DefaultsAreTheCompactRecordAlone) {
    Instance instance;
    const std::vector<char> bytes = instance.state();
    EXPECT_EQ(bytes.size(), 52u);
    EXPECT_EQ(bytes, moduletest::processorState(ambrel::defaultRawParameters(), false));
}

TEST(State, AnyChangedExtraAddsTheExtensionBlock) {
    Instance instance;
    instance.start();
    instance.run(moduletest::constantSignal(2, 32, 0.0), {{331, 0, 0.5}});  // "UI Scale" 125 %
    const std::vector<char> bytes = instance.state();
    ASSERT_EQ(bytes.size(), 504u);
    const auto state = moduletest::parseState(bytes);
    ASSERT_TRUE(state);
    norvik::Extras expected = norvik::defaultExtras();
    expected[20] = 0.5;
    EXPECT_EQ(state->extras, expected);

    instance.run(moduletest::constantSignal(2, 32, 0.0), {{331, 0, norvik::defaultExtras()[20]}});
    EXPECT_EQ(instance.state().size(), 52u) << "back at the defaults";
}

TEST(State, RoundTripsExactly) {
    const std::vector<std::vector<char>> states = {
        moduletest::processorState(unusualRaw(), true),
        moduletest::processorState(unusualRaw(), true, unusualExtras()),
        moduletest::processorState(ambrel::defaultRawParameters(), false, unusualExtras()),
    };
    for (const auto& bytes : states) {
        SCOPED_TRACE(testing::Message() << bytes.size() << " bytes");
        Instance instance;
        ASSERT_EQ(instance.setState(bytes), kResultOk);
        EXPECT_EQ(instance.state(), bytes) << "reported at once";
        instance.start();
        instance.run(moduletest::constantSignal(2, 64, 0.1));
        EXPECT_EQ(instance.state(), bytes) << "and after the audio thread took it over";

        Instance copy;
        ASSERT_EQ(copy.setState(instance.state()), kResultOk);
        EXPECT_EQ(copy.state(), bytes);
    }
}

TEST(State, CompactRecordResetsEveryExtra) {
    Instance instance;
    ASSERT_EQ(instance.setState(moduletest::processorState(unusualRaw(), false, unusualExtras())), kResultOk);
    const auto compact = moduletest::processorState(unusualRaw(), false);
    ASSERT_EQ(instance.setState(compact), kResultOk);
    EXPECT_EQ(instance.state(), compact);
}

TEST(State, VersionOneBlockSetsTheFirstTwentyOneExtras) {
    Instance instance;
    ASSERT_EQ(instance.setState(moduletest::processorState(unusualRaw(), false, unusualExtras())), kResultOk);
    const norvik::Extras values = unusualExtras();
    ASSERT_EQ(instance.setState(moduletest::joined(moduletest::compactRecord(unusualRaw(), 0),
                                                   moduletest::extensionBlock(1, 21, values))),
              kResultOk);
    const auto state = moduletest::parseState(instance.state());
    ASSERT_TRUE(state);
    const norvik::Extras defaults = norvik::defaultExtras();
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(state->extras[i], i < 21 ? values[i] : defaults[i]) << "extra " << i;
}

TEST(State, OutOfRangeValuesAreClamped) {
    ambrel::RawParameters raw = unusualRaw();
    raw[0] = -5000;   // Threshold below -3000
    raw[2] = 0;       // Release below 1
    raw[9] = 99;      // Legacy selector above 11
    norvik::Extras extras = unusualExtras();
    extras[3] = 1.7;
    extras[40] = -0.5;
    Instance instance;
    ASSERT_EQ(instance.setState(moduletest::processorState(raw, false, extras)), kResultOk);
    const auto state = moduletest::parseState(instance.state());
    ASSERT_TRUE(state);
    EXPECT_EQ(state->raw[0], -3000);
    EXPECT_EQ(state->raw[2], 1);
    EXPECT_EQ(state->raw[9], 11);
    EXPECT_EQ(state->extras[3], 1.0);
    EXPECT_EQ(state->extras[40], 0.0);
}

TEST(State, MalformedStreamsAreRefusedAndChangeNothing) {
    const std::vector<char> compact = moduletest::compactRecord(ambrel::defaultRawParameters(), 0);
    const norvik::Extras extras = norvik::defaultExtras();
    auto withValue = [&](double value) {
        norvik::Extras changed = extras;
        changed[30] = value;
        return moduletest::joined(compact, moduletest::extensionBlock(2, 55, changed));
    };
    auto withBytes = [&](std::vector<char> tail) { return moduletest::joined(compact, tail); };
    std::vector<char> otherMagic = compact;
    otherMagic[3] = '4';
    std::vector<char> versionTwo = compact;
    versionTwo[4] = 2;
    std::vector<char> truncatedExtension = withValue(0.5);
    truncatedExtension.resize(truncatedExtension.size() - 8);
    std::vector<char> otherExtensionMagic = moduletest::extensionBlock(2, 55, extras);
    otherExtensionMagic[3] = '3';

    struct Case {
        const char* what;
        std::vector<char> bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"another magic", otherMagic},
        {"another version", versionTwo},
        {"cut inside the record", std::vector<char>(compact.begin(), compact.end() - 1)},
        {"one stray byte", withBytes({'N'})},
        {"three stray bytes", withBytes({'N', 'Q', 'X'})},
        {"another block", withBytes(otherExtensionMagic)},
        {"version 1 with 55 values", withBytes(moduletest::extensionBlock(1, 55, extras))},
        {"version 2 with 21 values", withBytes(moduletest::extensionBlock(2, 21, extras))},
        {"version 3", withBytes(moduletest::extensionBlock(3, 55, extras))},
        {"version 2 with 56 values", withBytes(moduletest::extensionBlock(2, 56, extras))},
        {"cut inside the block", truncatedExtension},
        {"a value that is not a number", withValue(std::numeric_limits<double>::quiet_NaN())},
        {"an infinite value", withValue(std::numeric_limits<double>::infinity())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Instance instance;
        const std::vector<char> before = moduletest::processorState(unusualRaw(), true, unusualExtras());
        ASSERT_EQ(instance.setState(before), kResultOk);
        EXPECT_EQ(instance.setState(c.bytes), kResultFalse);
        EXPECT_EQ(instance.state(), before);
    }
    Instance instance;
    EXPECT_EQ(instance.component()->setState(nullptr), kResultFalse);
}

TEST(State, TrailingBytesAfterTheBlockAreIgnored) {
    Instance instance;
    const std::vector<char> bytes = moduletest::processorState(unusualRaw(), false, unusualExtras());
    ASSERT_EQ(instance.setState(moduletest::joined(bytes, {'x', 'y'})), kResultOk);
    EXPECT_EQ(instance.state(), bytes);
}

// A state restored while audio runs is heard from the next block on.
TEST(State, RestoredDuringPlaybackTakesEffectAtTheNextBlock) {
    Instance instance({44100.0, 2, kSample64, 256});
    instance.start();
    const Planar steady = moduletest::constantSignal(2, 256, 0.25);
    instance.run(steady);
    const Planar limited = instance.run(steady);
    ASSERT_NE(limited[0].back(), 0.25);

    const std::vector<char> bypassed = moduletest::processorState(ambrel::defaultRawParameters(), true);
    ASSERT_EQ(instance.setState(bypassed), kResultOk);
    EXPECT_EQ(instance.state(), bypassed);
    EXPECT_EQ(instance.run(steady), steady) << "every frame of the next block is bypassed";

    // A quieter ceiling without bypass: the output drops at once.
    ambrel::RawParameters raw = ambrel::defaultRawParameters();
    raw[6] = -1200;
    ASSERT_EQ(instance.setState(moduletest::processorState(raw, false)), kResultOk);
    const Planar quieter = instance.runBlocks(moduletest::constantSignal(2, 1024, 0.25), 256);
    EXPECT_LT(quieter[0].back(), limited[0].back() * 0.5);
}

} // namespace

namespace {

// The take-over starts afresh: a running oversampling fade ends, the "EQ channel" change
// does not glide and every limiter path restarts, so from then on the instance sounds
// exactly like one that was set up with the restored state. The stereo bank is boosted and
// the mid/side bank flat: fully on the mid/side side, neither bank's filter history shows,
// but any glide from the stereo side would.
TEST(State, TakeOverResetsFadeGlideAndPaths) {
    norvik::Extras extras = norvik::defaultExtras();
    extras[21] = 1.0;   // 4x, the path the running fade is bringing in
    extras[54] = 0.5;   // "EQ channel": Mid
    extras[1] = 1.0;    // "LOW Gain" +18 dB
    ambrel::RawParameters raw = ambrel::defaultRawParameters();
    raw[0] = -600;
    const std::vector<char> restored = moduletest::processorState(raw, false, extras);

    Instance running({44100.0, 2, kSample32, 256});
    running.start();
    const Planar loud = moduletest::sineSignal(2, 256, 220.0, 0.9, 44100.0);
    for (int i = 0; i < 4; ++i)
        running.run(loud);
    running.run(loud, {{332, 200, 1.0}});  // a fade to 4x starts
    ASSERT_EQ(running.setState(restored), kResultOk);

    Instance fresh({44100.0, 2, kSample32, 256});
    ASSERT_EQ(fresh.setState(restored), kResultOk);
    fresh.start();
    const Planar music = moduletest::sineSignal(2, 2048, 220.0, 0.6, 44100.0);
    EXPECT_EQ(running.runBlocks(music, 256), fresh.runBlocks(music, 256));
}

} // namespace
