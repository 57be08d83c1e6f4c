/*
 * Checks a resampler that doubles or halves the rate with FIR filters: its tap counts and
 * coefficients, which sample meets which tap, output counts, history across calls, errors and
 * moves. Most tests get a resampler from a helper that prepares it with silent history, then
 * compare its output with the filter taps, with a second instance or with a direct
 * one-output-at-a-time model. That model borrows only factors and coefficients from the resampler
 * and keeps its own history, so both must see the same calls in the same order. Comparisons
 * between outputs are exact, because the order of summation and the single rounding to float are
 * part of the behaviour.
 */
#include "ambrel/legacy_resampler.h"

#include "support/throws_with.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <vector>

namespace {

using ambrel::LegacyResampler;
using norvik::testing::throwsWith;

// Each call gives an independent instance with silent history, so two of them can be fed the same
// input and compared.
LegacyResampler prepared(double rate, bool up) {
    LegacyResampler r;
    r.prepare(rate, up);
    return r;
}

// The peak stays below 0.9. The second sine, at 2.9 radians per sample, is 0.46 of the sample
// rate, just under the limit of one half, so the input also has content near the top of the band.
std::vector<float> testSignal(std::size_t count) {
    std::vector<float> x(count);
    for (std::size_t i = 0; i < count; ++i) {
        x[i] = static_cast<float>(0.6 * std::sin(0.05 * static_cast<double>(i)) +
                                  0.3 * std::sin(2.9 * static_cast<double>(i)));
    }
    return x;
}

// Here up and down are the tap counts of the two directions at the same prepared rate, not
// resampling factors.
struct TapCase {
    double rate;
    std::uint64_t up;
    std::uint64_t down;
};

TEST(LegacyResampler, TapCountsFollowTheReconstructionLaw) {
    // Where a rate and its double are both listed, the downsampler at the lower one has as many
    // taps as the upsampler at the higher: 117 for 44100 down and 88200 up.
    const TapCase cases[] = {
        {8000, 11, 22},     {44100, 59, 117},   {48000, 64, 127},
        {88200, 117, 233},  {96000, 127, 254},  {176400, 233, 466},
        {192000, 254, 508}, {352800, 466, 932}, {384000, 508, 1015},
    };
    for (const auto& c : cases) {
        const auto up = prepared(c.rate, true);
        const auto down = prepared(c.rate, false);
        EXPECT_EQ(up.taps(), c.up) << c.rate;
        EXPECT_EQ(down.taps(), c.down) << c.rate;
        EXPECT_EQ(up.upFactor(), 2u);
        EXPECT_EQ(up.downFactor(), 1u);
        EXPECT_EQ(down.upFactor(), 1u);
        EXPECT_EQ(down.downFactor(), 2u);
        // The sizes are asserted, not just expected, because the next lines index into these
        // vectors.
        ASSERT_EQ(up.phases().size(), 2u);
        ASSERT_EQ(down.phases().size(), 1u);
        EXPECT_EQ(up.phases()[1].size(), c.up);
        EXPECT_EQ(down.phases()[0].size(), c.down);
    }
}

TEST(LegacyResampler, PhaseFiltersAt44100) {
    const auto up = prepared(44100, true);
    const auto& whole = up.phases()[0];
    // Tap 29 is the middle of 59, and 2 * 21079 / 44100 = 0.956.
    EXPECT_NEAR(whole[29], 0.956, 5e-4);  // 2 fc / B with fc = 21079 Hz
    for (std::size_t j = 0; j < 29; ++j) {
        EXPECT_EQ(whole[j], whole[58 - j]) << j;  // the integer phase is symmetric
        EXPECT_LT(std::fabs(whole[j]), whole[29]);
    }
    // The half-sample phase is centred between taps 29 and 30.
    const auto& half = up.phases()[1];
    // Partners add up to 59: 29 with 30, down to 1 with 58. Tap 0 would need a tap 59, which does
    // not exist, so the loop leaves it out.
    for (std::size_t j = 1; j < 30; ++j) {
        EXPECT_EQ(half[29 - j + 1], half[29 + j]) << j;
    }
}

TEST(LegacyResampler, ConstantInputSettles) {
    std::vector<float> ones(300, 1.0f);
    auto up = prepared(44100, true);
    const auto raised = up.process(ones);
    ASSERT_EQ(raised.size(), 600u);
    // Once the history is full (59 samples) both phases are constant.
    for (std::size_t i = 2 * 59; i < raised.size(); i += 2) {
        // Even outputs come from phase 0 and odd ones from phase 1. Their sums differ slightly,
        // 0.9931 against 0.9994, so each phase is compared only with itself.
        EXPECT_EQ(raised[i], raised[2 * 59]);
        EXPECT_EQ(raised[i + 1], raised[2 * 59 + 1]);
    }
    EXPECT_NEAR(raised[200], 0.9931, 5e-5);
    EXPECT_NEAR(raised[201], 0.9994, 5e-5);

    auto down = prepared(44100, false);
    const auto lowered = down.process(ones);
    ASSERT_EQ(lowered.size(), 150u);
    // Output i ends at input 2i, so the 117 taps are covered from output 58 on; 59 is already
    // settled.
    for (std::size_t i = 59; i < lowered.size(); ++i) {
        EXPECT_EQ(lowered[i], lowered[59]);
    }
    EXPECT_NEAR(lowered[100], 0.99374, 5e-5);
}

TEST(LegacyResampler, ImpulseMeetsTheNewestSampleWithTheLastTap) {
    auto up = prepared(44100, true);
    std::vector<float> impulse(64, 0.0f);
    impulse[0] = 1.0f;
    const auto raised = up.process(impulse);
    const auto n = up.taps();
    for (std::size_t i = 0; i < n; ++i) {
        // Output 2i has input i as its newest sample, so the impulse is i samples old and meets
        // tap n - 1 - i.
        EXPECT_EQ(raised[2 * i], up.phases()[0][n - 1 - i]) << i;
        EXPECT_EQ(raised[2 * i + 1], up.phases()[1][n - 1 - i]) << i;
    }
    // Input n is now the newest, and the impulse has just left the n-sample window.
    EXPECT_EQ(raised[2 * n], 0.0f);

    // The downsampler takes even offsets as group boundaries.
    auto down = prepared(44100, false);
    std::vector<float> late(200, 0.0f);
    late[1] = 1.0f;
    const auto lowered = down.process(late);
    EXPECT_EQ(lowered[0], 0.0f);
    // Output i ends at input 2i, where the impulse from input 1 is 2i - 1 samples old. It meets
    // tap n - 2i: 115 for output 1, and 1 for output 58, the last one checked.
    for (std::size_t i = 1; 2 * i - 1 < down.taps(); ++i) {
        EXPECT_EQ(lowered[i], down.phases()[0][down.taps() - 2 * i]) << i;
    }
}

// The resampling rule written out one output at a time over a circular history, as a
// yardstick for the resampler's blocked evaluation.
class ReferenceResampler {
public:
    // Copies the factors and filters, so the source can go on processing; its history is not taken
    // over, and this one starts silent.
    explicit ReferenceResampler(const LegacyResampler& prepared)
        : l_(prepared.upFactor()), m_(prepared.downFactor()), phases_(prepared.phases()),
          history_(prepared.taps(), 0.0f) {}

    std::vector<float> process(const std::vector<float>& input) {
        std::vector<float> out;
        std::size_t next = 0;
        std::size_t base = 0;
        std::size_t phase = 0;
        const std::size_t n = history_.size();
        for (;;) {
            // Index, within this call, of the newest input the output needs. With factors 2 and 1
            // the integer division gives both phases the same input; with 1 and 2 the outputs fall
            // on inputs 0, 2, 4. base starts at 0 in every call, so an odd call size moves the
            // grouping.
            const std::size_t newest = base + phase * m_ / l_;
            // Feeding comes before the end test so that trailing inputs which produce no output
            // still enter the history for the next call.
            while (next <= newest && next < input.size()) {
                history_[position_] = input[next++];
                position_ = (position_ + 1) % n;
            }
            if (newest >= input.size()) {
                return out;
            }
            long double sum = 0.0L;
            for (std::size_t t = 0; t < n; ++t) {
                // position_ is the oldest slot, so tap 0 meets the oldest sample and the last tap
                // the newest. Terms are added in tap order and rounded to float once, at the end;
                // another order could change the last bit.
                sum += static_cast<long double>(history_[(position_ + t) % n]) * phases_[phase][t];
            }
            out.push_back(static_cast<float>(sum));
            if (++phase == l_) {
                phase = 0;
                base += m_;
            }
        }
    }

private:
    std::size_t l_;
    std::size_t m_;
    std::vector<std::vector<float>> phases_;
    std::vector<float> history_;
    // Slot the next sample overwrites, which is also the oldest sample in the ring.
    std::size_t position_ = 0;
};

TEST(LegacyResampler, MatchesTheOneAtATimeRule) {
    // Call sizes cross the internal chunk size and include odd counts, which shift the
    // downsampler's group boundaries.
    const std::size_t sizes[] = {1, 2, 3, 511, 512, 513, 1200, 7, 4096, 64};
    for (double rate : {8000.0, 44100.0, 192000.0}) {
        for (bool up : {true, false}) {
            auto resampler = prepared(rate, up);
            ReferenceResampler reference(resampler);
            // Keeps the signal continuous from one call to the next, as both histories carry over.
            std::size_t offset = 0;
            for (std::size_t size : sizes) {
                std::vector<float> input(size);
                for (std::size_t i = 0; i < size; ++i) {
                    const double k = static_cast<double>(offset + i);
                    input[i] = static_cast<float>(0.7 * std::sin(0.013 * k) + 0.25 * std::sin(1.7 * k + 0.1 * k * k));
                }
                offset += size;
                ASSERT_EQ(resampler.process(input), reference.process(input))
                    << rate << (up ? " up, " : " down, ") << size << " samples";
            }
        }
    }
}

// written is twice the input going up and half of it, rounded up, going down: 7 inputs give 4
// outputs. A larger capacity does not raise the count.
struct CountCase {
    bool up;
    std::uint64_t in;
    std::uint64_t capacity;
    std::uint64_t written;
};

TEST(LegacyResampler, OutputCounts) {
    const CountCase cases[] = {
        {true, 64, 128, 128}, {true, 64, 1000, 128}, {true, 0, 0, 0}, {true, 1, 2, 2},
        {false, 128, 64, 64}, {false, 7, 4, 4},      {false, 0, 0, 0}, {false, 1, 1, 1},
    };
    for (const auto& c : cases) {
        auto r = prepared(44100, c.up);
        const auto input = testSignal(c.in);
        // The extra element leaves room for a marker even when the output fills the whole
        // capacity.
        std::vector<float> output(c.capacity + 1, -7.0f);
        EXPECT_EQ(r.process(input.data(), c.in, output.data(), c.capacity), c.written)
            << (c.up ? "up " : "down ") << c.in;
        EXPECT_EQ(output[c.written], -7.0f) << "wrote past the count";
        EXPECT_EQ(prepared(44100, c.up).process(input).size(), c.written);
    }
}

TEST(LegacyResampler, HistoryCarriesAcrossCalls) {
    const auto input = testSignal(256);
    for (bool up : {true, false}) {
        auto whole = prepared(48000, up);
        auto split = prepared(48000, up);
        const auto expected = whole.process(input);
        std::vector<float> actual;
        // Pieces of 64 are even, so the downsampler's pairs fall where they do in the single call.
        for (std::size_t start = 0; start < input.size(); start += 64) {
            const std::vector<float> part(input.begin() + static_cast<std::ptrdiff_t>(start),
                                          input.begin() + static_cast<std::ptrdiff_t>(start + 64));
            const auto out = split.process(part);
            actual.insert(actual.end(), out.begin(), out.end());
        }
        EXPECT_EQ(actual, expected) << (up ? "up" : "down");

        // clearHistory and a repeated prepare both start from silence again.
        split.clearHistory();
        EXPECT_EQ(split.process(input), expected);
        split.prepare(48000, up);
        EXPECT_EQ(split.process(input), expected);
    }
}

TEST(LegacyResampler, Errors) {
    LegacyResampler unprepared;
    // Null pointers and a zero count are passed on purpose: the missing preparation has to be
    // reported first.
    EXPECT_TRUE(throwsWith<std::logic_error>([&] { unprepared.process(nullptr, 0, nullptr, 0); },
                                             "resampler not prepared"));
    EXPECT_TRUE(throwsWith<std::logic_error>([&] { unprepared.process(std::vector<float>{}); },
                                             "resampler not prepared"));

    const double badRates[] = {7999.0, 384000.5, std::numeric_limits<double>::quiet_NaN(),
                               -std::numeric_limits<double>::infinity()};
    for (double rate : badRates) {
        EXPECT_TRUE(throwsWith<std::invalid_argument>(
            [&] { unprepared.prepare(rate, true); }, "supported reconstruction rates: 8000..384000 Hz"))
            << rate;
    }
    // The rejected rates left the object unprepared.
    EXPECT_EQ(unprepared.taps(), 0u);

    auto up = prepared(44100, true);
    std::vector<float> in(64, 0.5f);
    std::vector<float> out(128);
    // 64 inputs need 128 outputs, so 127 is one short.
    EXPECT_TRUE(throwsWith<std::length_error>([&] { up.process(in.data(), 64, out.data(), 127); },
                                              "resampler output capacity"));
    // Twice this count does not fit in 64 bits. The capacity error must still come before any
    // read, as the buffer holds only 64 samples.
    EXPECT_TRUE(throwsWith<std::length_error>(
        [&] { up.process(in.data(), std::numeric_limits<std::uint64_t>::max(), out.data(), 128); },
        "resampler output capacity"));
    // The capacity is sufficient here, so the null check is what fails.
    EXPECT_TRUE(throwsWith<std::invalid_argument>([&] { up.process(nullptr, 64, out.data(), 128); },
                                                  "null audio"));
    EXPECT_TRUE(throwsWith<std::invalid_argument>([&] { up.process(in.data(), 64, nullptr, 128); },
                                                  "null audio"));
    // None of the failed calls touched the history.
    EXPECT_EQ(up.process(in), prepared(44100, true).process(in));
}

TEST(LegacyResampler, MovedFromResamplerIsUnprepared) {
    auto source = prepared(44100, false);
    LegacyResampler target;
    target = std::move(source);
    EXPECT_EQ(target.taps(), 117u);
    EXPECT_EQ(source.taps(), 0u);  // NOLINT(bugprone-use-after-move): the state after a move is the point
    EXPECT_TRUE(throwsWith<std::logic_error>([&] { source.process(std::vector<float>(4, 1.0f)); },
                                             "resampler not prepared"));
    // The target was never prepared itself; filters and silent history must both have come with
    // the move for it to match a fresh instance.
    const auto input = testSignal(32);
    EXPECT_EQ(target.process(input), prepared(44100, false).process(input));
}

} // namespace
