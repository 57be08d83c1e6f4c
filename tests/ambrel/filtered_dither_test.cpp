#include "ambrel/filtered_dither.h"
#include "ambrel/legacy_random.h"

#include "support/throws_with.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

namespace {

using ambrel::FilteredDither;
using ambrel::LegacyRandom;
using norvik::testing::throwsWith;

constexpr float lsb16 = 1.0f / 65536.0f;

FilteredDither prepared(double rate, std::uint64_t frames) {
    FilteredDither d;
    d.prepare(rate, frames);
    return d;
}

TEST(LegacyRandom, FixedSequenceFromEveryStart) {
    // Values worked out independently with exact integer arithmetic.
    LegacyRandom random;
    const float first[] = {-0.562636137f, -0.97854656f, -0.657470644f};
    for (int round = 0; round < 2; ++round) {
        for (std::uint64_t i = 0; i < 3; ++i) {
            EXPECT_EQ(random.count(), i);
            EXPECT_EQ(random.next(), first[i]) << "round " << round << " value " << i;
        }
        EXPECT_EQ(random.count(), 3u);
        // Far enough in for the borrow and the wrap-around to have acted many times.
        for (int i = 3; i < 999; ++i) {
            random.next();
        }
        EXPECT_EQ(random.next(), 0.4023702144622803f);
        for (int i = 1000; i < 99999; ++i) {
            random.next();
        }
        EXPECT_EQ(random.next(), -0.5918422937393188f);
        EXPECT_EQ(random.count(), 100000u);
        random.reset();
        EXPECT_EQ(random.count(), 0u);
    }
}

TEST(LegacyRandom, CoversTheUnitRange) {
    LegacyRandom random;
    float lowest = 0.0f;
    float highest = 0.0f;
    double sum = 0.0;
    constexpr int draws = 200000;
    for (int i = 0; i < draws; ++i) {
        const float v = random.next();
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
        sum += v;
    }
    EXPECT_GE(lowest, -1.0f);
    EXPECT_LE(highest, 1.0f);
    EXPECT_LT(lowest, -0.999f);
    EXPECT_GT(highest, 0.999f);
    EXPECT_NEAR(sum / draws, 0.0, 0.01);
}

TEST(FilteredDither, ShapedNoiseOnSilence) {
    auto dither = prepared(44100, 512);
    std::vector<float> buffer(1024, 0.0f);
    dither.process(buffer.data(), 512, 2);
    EXPECT_EQ(dither.random().count(), 512u);

    // Worked out independently with exact rational arithmetic.
    const float first[] = {-1.45136232e-06f, -2.47719527e-07f, 1.99219201e-07f, 3.33827103e-07f,
                           -2.22667563e-06f, 2.90767889e-06f, -4.02853584e-06f, -3.36792226e-07f};
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(buffer[2 * i], first[i]) << i;
    }
    int atBound = 0;
    for (std::size_t i = 0; i < 512; ++i) {
        EXPECT_EQ(buffer[2 * i], buffer[2 * i + 1]) << "frame " << i;
        EXPECT_LE(std::fabs(buffer[2 * i]), lsb16) << "frame " << i;
        atBound += std::fabs(buffer[2 * i]) == lsb16 ? 1 : 0;
    }
    EXPECT_LT(atBound, 512);
}

TEST(FilteredDither, FullScaleStaysWithinFullScale) {
    auto dither = prepared(48000, 4096);
    std::vector<float> buffer(4096);
    for (std::size_t i = 0; i < buffer.size(); ++i) {
        buffer[i] = i % 2 == 0 ? 1.0f : -1.0f;
    }
    dither.process(buffer.data(), 4096, 1);
    for (float s : buffer) {
        EXPECT_LE(std::fabs(s), 1.0f);
    }
}

TEST(FilteredDither, OneFrameBlockDrawsNoValue) {
    auto dither = prepared(44100, 512);
    // Right after prepare the single slot holds 0: the shaped result is 0 and only the
    // headroom gain is applied.
    float frame[2] = {0.5f, -0.25f};
    dither.process(frame, 1, 2);
    EXPECT_EQ(dither.random().count(), 0u);
    EXPECT_EQ(frame[0], static_cast<float>(0.5L * 65535.0L / 65536.0L));
    EXPECT_EQ(frame[1], static_cast<float>(-0.25L * 65535.0L / 65536.0L));

    // After a longer block the filter rings on, still without drawing.
    std::vector<float> block(64, 0.0f);
    dither.process(block.data(), 32, 2);
    EXPECT_EQ(dither.random().count(), 32u);
    float silent[2] = {0.0f, 0.0f};
    dither.process(silent, 1, 2);
    EXPECT_EQ(dither.random().count(), 32u);
    EXPECT_NE(silent[0], 0.0f);
    EXPECT_EQ(silent[0], silent[1]);
    EXPECT_LE(std::fabs(silent[0]), lsb16);
}

TEST(FilteredDither, PrepareRestartsTheSequence) {
    auto dither = prepared(44100, 256);
    std::vector<float> first(256, 0.0f);
    dither.process(first.data(), 256, 1);
    std::vector<float> second(256, 0.0f);
    dither.process(second.data(), 256, 1);
    EXPECT_NE(first, second);

    dither.prepare(44100, 256);
    std::vector<float> again(256, 0.0f);
    dither.process(again.data(), 256, 1);
    EXPECT_EQ(again, first);
}

TEST(FilteredDither, ChecksInOrderBeforeAnyChange) {
    FilteredDither unprepared;
    float frame[2] = {0.0f, 0.0f};
    EXPECT_TRUE(throwsWith<std::length_error>([&] { unprepared.process(frame, 1, 2); },
                                              "dither block exceeds prepared capacity"));

    auto dither = prepared(44100, 512);
    std::vector<float> buffer(2 * 513, 0.25f);
    EXPECT_TRUE(throwsWith<std::invalid_argument>([&] { dither.process(nullptr, 0, 3); }, "channels"));
    EXPECT_TRUE(throwsWith<std::invalid_argument>([&] { dither.process(buffer.data(), 4, 0); }, "channels"));
    EXPECT_NO_THROW(dither.process(nullptr, 0, 2));
    EXPECT_TRUE(throwsWith<std::invalid_argument>([&] { dither.process(nullptr, 513, 2); }, "null audio"));
    EXPECT_TRUE(throwsWith<std::length_error>([&] { dither.process(buffer.data(), 513, 2); },
                                              "dither block exceeds prepared capacity"));
    EXPECT_EQ(dither.random().count(), 0u);
    EXPECT_EQ(buffer, std::vector<float>(2 * 513, 0.25f));

    const double badRates[] = {7999.0, 400000.0, std::numeric_limits<double>::quiet_NaN()};
    for (double rate : badRates) {
        EXPECT_TRUE(throwsWith<std::invalid_argument>([&] { dither.prepare(rate, 16); },
                                                      "supported reconstruction rates: 8000..384000 Hz"));
    }
    // The failed preparations left the capacity alone.
    EXPECT_NO_THROW(dither.process(buffer.data(), 512, 2));
}

} // namespace
