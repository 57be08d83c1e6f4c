/*
 * Feeds the output meter known samples and checks the telemetry records it returns. Input frames,
 * observed gains and output frames are collected into a window; output reports when the window is
 * full, and the caller then takes the record with frame or drops it with discardWindow. Either
 * call starts a new window, while the running frame count and the two 1024-sample waveform rings
 * carry on. Only prepare clears everything. The block forms are held to the results of the
 * frame-by-frame calls.
 */
#include "norvik/dsp/output_monitor.h"

#include "support/allocation_counter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using norvik::OutputMonitor;
using norvik::Telemetry;

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// Output frames until the first window completes (0 if none does within the limit).
std::size_t framesToWindow(OutputMonitor& monitor, std::size_t limit = 20000) {
    // Counting from 1 makes the result the length of the window when the monitor starts on a fresh
    // one. The completed window is left in place for the caller to take or drop.
    for (std::size_t n = 1; n <= limit; ++n) {
        if (monitor.output(0.1, 0.1)) return n;
    }
    return 0;
}

bool allZero(const float* values, std::size_t count) {
    // A negative zero passes, as it equals 0. A NaN fails, because it compares unequal to
    // everything.
    for (std::size_t i = 0; i < count; ++i) {
        if (values[i] != 0.0f) return false;
    }
    return true;
}

TEST(OutputMonitor, WindowIsAThirtiethOfASecond) {
    struct Case {
        double rate;
        std::size_t frames;
    };
    // The length is rate / 30 rounded down, and at least 1: 45 Hz gives 1.5 and so 1 frame, 29 Hz
    // gives 0.97 and is raised to 1. Zero, negative and NaN rates also end at 1, so a window can
    // always complete.
    const Case cases[] = {{44100, 1470}, {48000, 1600}, {96000, 3200}, {45, 1},
                          {29, 1},       {0, 1},        {-48000, 1},   {nan, 1},
                          {1e300, 0}};  // a window too long to see here, but no overflow
    for (const auto& c : cases) {
        OutputMonitor monitor;
        monitor.prepare(c.rate, 2);
        EXPECT_EQ(framesToWindow(monitor), c.frames) << c.rate;
        // Taking the record starts the next window, so the second count shows that the length
        // stays the same from window to window.
        monitor.frame(0);
        EXPECT_EQ(framesToWindow(monitor), c.frames) << c.rate << ", second window";
    }
    // Without prepare the monitor behaves as if set to 48000 Hz and two channels.
    OutputMonitor constructed;
    EXPECT_EQ(framesToWindow(constructed), 1600u);
    const Telemetry t = constructed.frame(0);
    EXPECT_EQ(t.sampleRate, 48000.0);
    EXPECT_EQ(t.channels, 2u);
    EXPECT_EQ(t.frames, 1600u);
}

TEST(OutputMonitor, FreshWindowIsSilent) {
    OutputMonitor monitor;
    monitor.prepare(44100, 2);
    // Taking a record before any frame must give zeros. Dividing a sum of 0 by a count of 0 would
    // give NaN, which the RMS checks below would catch.
    const Telemetry t = monitor.frame(0);
    EXPECT_EQ(t.frames, 0u);
    EXPECT_EQ(t.sampleRate, 44100.0);
    EXPECT_EQ(t.channels, 2u);
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(t.inputPeak[c], 0.0f);
        EXPECT_EQ(t.inputRms[c], 0.0f);
        EXPECT_EQ(t.outputPeak[c], 0.0f);
        EXPECT_EQ(t.outputRms[c], 0.0f);
    }
    EXPECT_EQ(t.attenuation, 0.0f);
    EXPECT_TRUE(allZero(t.waveLeft, 1024));
    EXPECT_TRUE(allZero(t.waveRight, 1024));
}

TEST(OutputMonitor, PeaksAndRmsPerWindow) {
    OutputMonitor monitor;
    monitor.prepare(48000, 2);
    // Four input frames give a left energy of 0.25 + 0.25 + 0 + 0.25 = 0.75, divided by 4. The
    // frame that is not finite still counts in the divisor; leaving it out would give 0.75 / 3 and
    // an RMS of 0.5.
    monitor.input(0.5, -1.0);
    monitor.input(-0.5, 0.0);
    monitor.input(nan, inf);  // counts as a silent frame
    monitor.input(0.5, 0.0);
    // Input and output keep separate counts: four frames went in, but the output RMS divides by 2.
    // The right channel's energy is 0.75 * 0.75 = 0.5625, with the infinity adding 0. The record's
    // frames field follows the output side.
    monitor.output(-0.25, 0.75);
    monitor.output(0.25, -inf);
    const Telemetry t = monitor.frame(0);
    EXPECT_EQ(t.inputPeak[0], 0.5f);
    EXPECT_EQ(t.inputPeak[1], 1.0f);
    EXPECT_FLOAT_EQ(t.inputRms[0], static_cast<float>(std::sqrt(0.75 / 4)));
    EXPECT_FLOAT_EQ(t.inputRms[1], 0.5f);
    EXPECT_EQ(t.outputPeak[0], 0.25f);
    EXPECT_EQ(t.outputPeak[1], 0.75f);
    EXPECT_FLOAT_EQ(t.outputRms[0], 0.25f);
    EXPECT_FLOAT_EQ(t.outputRms[1], static_cast<float>(std::sqrt(0.5625 / 2)));
    EXPECT_EQ(t.waveRight[1023], 0.0f) << "a non-finite output sample is stored as 0";
    EXPECT_EQ(t.waveRight[1022], 0.75f);
    EXPECT_EQ(t.frames, 2u);

    // The next window starts from nothing; frames and the rings carry on.
    monitor.output(0.125, 0.0);
    const Telemetry next = monitor.frame(0);
    EXPECT_EQ(next.inputPeak[0], 0.0f);
    EXPECT_EQ(next.inputRms[1], 0.0f);
    EXPECT_EQ(next.outputPeak[0], 0.125f);
    EXPECT_EQ(next.outputPeak[1], 0.0f);
    EXPECT_EQ(next.outputRms[0], 0.125f);
    EXPECT_EQ(next.frames, 3u);
    // The ring now ends in -0.25, 0.25, 0.125, with the newest sample last, so samples from the
    // earlier window have moved one place down.
    EXPECT_EQ(next.waveLeft[1021], -0.25f);
    EXPECT_EQ(next.waveLeft[1023], 0.125f);
}

TEST(OutputMonitor, DiscardedWindowLeavesNoTrace) {
    OutputMonitor monitor;
    monitor.prepare(48000, 2);
    monitor.input(0.9, 0.9);
    monitor.observeGain(0.1);
    monitor.output(0.9, 0.9);
    monitor.discardWindow();
    // One frame after the discard, so the RMS must be exactly 0.5. If the dropped frame still
    // counted in the divisor, it would be about 0.35.
    monitor.output(0.5, 0.5);
    const Telemetry t = monitor.frame(0);
    EXPECT_EQ(t.inputPeak[0], 0.0f);
    EXPECT_EQ(t.outputPeak[0], 0.5f);
    EXPECT_EQ(t.outputRms[1], 0.5f);
    EXPECT_EQ(t.attenuation, 0.0f);
    // Dropping a window affects only the levels and the gain. The frame count and the ring still
    // include the dropped frame.
    EXPECT_EQ(t.frames, 2u);
    EXPECT_EQ(t.waveLeft[1022], 0.9f);
}

TEST(OutputMonitor, NonFiniteLeftSampleIsStoredAsZero) {
    OutputMonitor monitor;
    monitor.prepare(48000, 2);
    monitor.output(nan, 0.5);
    const Telemetry t = monitor.frame(0);
    // The channels are cleaned separately: a NaN on the left becomes 0 without touching the 0.5 on
    // the right.
    EXPECT_EQ(t.waveLeft[1023], 0.0f);
    EXPECT_EQ(t.waveRight[1023], 0.5f);
    EXPECT_EQ(t.outputPeak[0], 0.0f);
    EXPECT_EQ(t.outputRms[0], 0.0f);
}

TEST(OutputMonitor, MonoIgnoresTheRightChannel) {
    OutputMonitor monitor;
    monitor.prepare(48000, 1);
    // 2000 frames are more than the ring's 1024, so even its oldest entry, checked at the end,
    // must hold a left sample. The right values differ from the left ones, so a mix-up would show.
    for (int n = 0; n < 2000; ++n) {
        monitor.input(0.5, 0.7);
        monitor.output(0.25, 0.7);
    }
    const Telemetry t = monitor.frame(0);
    EXPECT_EQ(t.channels, 1u);
    EXPECT_EQ(t.inputPeak[0], 0.5f);
    EXPECT_EQ(t.inputPeak[1], 0.0f);
    EXPECT_EQ(t.inputRms[1], 0.0f);
    EXPECT_EQ(t.outputPeak[0], 0.25f);
    EXPECT_EQ(t.outputPeak[1], 0.0f);
    EXPECT_EQ(t.outputRms[1], 0.0f);
    EXPECT_TRUE(allZero(t.waveRight, 1024));
    EXPECT_EQ(t.waveLeft[0], 0.25f);
}

TEST(OutputMonitor, NoChannelsRecordsSilence) {
    OutputMonitor monitor;
    // With no channels both sides are recorded as zeros, but the frame still counts, so time keeps
    // running.
    monitor.prepare(48000, 0);
    monitor.input(0.5, 0.5);
    monitor.output(0.5, 0.5);
    const Telemetry t = monitor.frame(0);
    EXPECT_EQ(t.inputPeak[0], 0.0f);
    EXPECT_EQ(t.outputPeak[0], 0.0f);
    EXPECT_EQ(t.waveLeft[1023], 0.0f);
    EXPECT_EQ(t.frames, 1u);
}

TEST(OutputMonitor, AttenuationIsTheLargestReduction) {
    struct Case {
        std::vector<double> gains;
        float argument;
        float attenuation;
    };
    // Attenuation is -20 * log10 of the smallest gain seen in the window, or the caller's figure
    // if that is larger. Gains 0.5, 0.25, 0.9 give about 12.04 dB, whatever their order. The lower
    // clamp of 1e-12 caps the observed figure at 240 dB, and a figure that is not finite is left
    // out, so the gain of 0.1 still yields its 20 dB.
    const Case cases[] = {
        {{0.0}, 0.0f, 240.0f},           // clamped to 1e-12
        {{-1.0}, 0.0f, 240.0f},
        {{2.0}, 0.0f, 0.0f},             // clamped to 1
        {{nan, inf}, 0.0f, 0.0f},        // ignored
        {{0.5, 0.25, 0.9}, 0.0f, static_cast<float>(-20 * std::log10(0.25))},
        {{0.5}, 10.0f, 10.0f},           // the caller's figure when it is larger
        {{0.5}, -5.0f, static_cast<float>(-20 * std::log10(0.5))},
        {{}, 3.0f, 3.0f},
        {{}, std::numeric_limits<float>::quiet_NaN(), 0.0f},  // never reaches the record
        {{0.1}, std::numeric_limits<float>::infinity(), 20.0f},
    };
    for (const auto& c : cases) {
        OutputMonitor monitor;
        monitor.prepare(48000, 2);
        for (double g : c.gains) monitor.observeGain(g);
        const Telemetry t = monitor.frame(c.argument);
        EXPECT_FLOAT_EQ(t.attenuation, c.attenuation) << c.argument;
        EXPECT_EQ(monitor.frame(0).attenuation, 0.0f) << "the next window starts at unity gain";
    }
}

TEST(OutputMonitor, WavesRunOldestToNewest) {
    OutputMonitor monitor;
    monitor.prepare(48000, 2);
    // Each sample carries its own frame number, and the right channel its negative, so position
    // and channel can be read from the value. Values above 1 are stored without clipping.
    for (int n = 1; n <= 3; ++n) monitor.output(n, -n);
    const Telemetry early = monitor.frame(0);
    EXPECT_TRUE(allZero(early.waveLeft, 1021));
    EXPECT_EQ(early.waveLeft[1021], 1.0f);
    EXPECT_EQ(early.waveLeft[1023], 3.0f);
    EXPECT_EQ(early.waveRight[1023], -3.0f);

    // Frame 1025 is one more than the ring holds, so it replaces the value 1. The oldest entry is
    // then 2 and the newest 1025, which is i + 2 for i from 0 to 1023.
    for (int n = 4; n <= 1025; ++n) monitor.output(n, -n);
    const Telemetry t = monitor.frame(0);
    for (int i = 0; i < 1024; ++i) {
        ASSERT_EQ(t.waveLeft[i], static_cast<float>(i + 2)) << i;
        ASSERT_EQ(t.waveRight[i], static_cast<float>(-(i + 2))) << i;
    }
    EXPECT_EQ(t.frames, 1025u);
}

TEST(OutputMonitor, PrepareStartsAfresh) {
    OutputMonitor monitor;
    monitor.prepare(48000, 2);
    for (int n = 0; n < 700; ++n) {
        monitor.input(0.3, 0.3);
        monitor.output(0.3, 0.3);
    }
    monitor.observeGain(0.5);
    monitor.prepare(44100, 1);
    // The 700 frames before the second prepare must not count. If they did, this window would end
    // after 1470 - 700 = 770 frames.
    EXPECT_EQ(framesToWindow(monitor), 1470u) << "the window count starts at 0 again";
    // Prepared again because the count above left 1470 frames of 0.1 in the window and the ring.
    // The record below must show none of them.
    monitor.prepare(44100, 1);
    const Telemetry t = monitor.frame(0);
    EXPECT_EQ(t.frames, 0u);
    EXPECT_EQ(t.attenuation, 0.0f);
    EXPECT_EQ(t.inputPeak[0], 0.0f);
    EXPECT_TRUE(allZero(t.waveLeft, 1024));
}

// The block forms (inputBlock, outputRun) against input() and output() frame by frame: the
// same records bit for bit, over blocks of many sizes so that the rings wrap and windows end
// at every offset, with samples that are not finite, negative zeros, subnormals and values
// beyond the float range.
TEST(OutputMonitor, BlockFormsMatchFrameByFrame) {
    const struct {
        double rate;
        unsigned channels;
        bool wide;  // 64-bit output samples
    } cases[] = {{44100, 2, false}, {8000, 2, false}, {48000, 1, false}, {44100, 2, true}, {96000, 1, true}};
    // The sizes add up to 1956, which is no multiple of the ring or of a window, so the boundaries
    // drift against each other. 1025 is one more than the ring, and at 8000 Hz, with windows of
    // 266 frames, it spans several windows.
    const std::size_t blocks[] = {512, 1, 3, 7, 1025, 333, 2, 64, 4, 5};
    const float awkward[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(), -0.0f, 1e-42f, -3e-39f, 0.0f};
    const std::size_t frames = 20000;
    for (const auto& c : cases) {
        // Planar channels (left, right) of a loud signal, every 97th sample awkward.
        std::vector<float> planar[2];
        for (unsigned k = 0; k < 2; ++k) {
            planar[k].resize(frames);
            for (std::size_t n = 0; n < frames; ++n) {
                // The left channel is awkward at frames 0, 97, 194 and so on, the right one frame
                // later, so the two never coincide. Dividing by 97 steps through the list in turn.
                // The right sine runs at twice the frequency, which exposes swapped channels.
                planar[k][n] = n % 97 == k ? awkward[(n / 97) % std::size(awkward)]
                                           : static_cast<float>(0.9 * std::sin(0.01 * (n + 1) * (k + 1)));
            }
        }
        std::vector<double> planarWide[2] = {{planar[0].begin(), planar[0].end()}, {planar[1].begin(), planar[1].end()}};
        // Finite as a double, but too large for a float, so a check for finite values made only
        // before narrowing would let it through as infinity.
        planarWide[0][5000] = 1e300;  // beyond the float range
        planarWide[1][6001] = -1e300;

        OutputMonitor blockwise;
        OutputMonitor framewise;
        blockwise.prepare(c.rate, c.channels);
        framewise.prepare(c.rate, c.channels);
        std::vector<Telemetry> expected;
        std::vector<Telemetry> actual;
        std::vector<float> interleaved;
        std::size_t start = 0;
        for (std::size_t b = 0; start < frames; ++b) {
            const std::size_t size = std::min(blocks[b % std::size(blocks)], frames - start);
            interleaved.assign(size * c.channels, 0.0f);
            for (std::size_t n = 0; n < size; ++n) {
                for (unsigned k = 0; k < c.channels; ++k) interleaved[n * c.channels + k] = planar[k][start + n];
                // The reference takes all of the block's input before any of its output, just as
                // the block form does. Alternating input and output would put input frames into
                // other windows whenever one ends inside the block.
                framewise.input(planar[0][start + n], c.channels == 2 ? planar[1][start + n] : 0.0);
            }
            blockwise.inputBlock(interleaved.data(), c.channels, size);
            for (std::size_t n = 0; n < size; ++n) {
                const double left = c.wide ? planarWide[0][start + n] : planar[0][start + n];
                const double right = c.wide ? planarWide[1][start + n] : planar[1][start + n];
                if (framewise.output(left, c.channels == 2 ? right : 0.0)) expected.push_back(framewise.frame(0.5f));
            }
            // outputRun returns how many frames it took and stops where a window ends, so one
            // block may need several calls. The record has to be taken before the next call, or
            // the following frames would join the finished window. The loop moves on only by the
            // returned count.
            for (std::size_t at = start; at < start + size;) {
                bool completed = false;
                const std::size_t rest = start + size - at;
                at += c.wide ? blockwise.outputRun(planarWide[0].data() + at,
                                                   c.channels == 2 ? planarWide[1].data() + at : nullptr, rest, completed)
                             : blockwise.outputRun(planar[0].data() + at, c.channels == 2 ? planar[1].data() + at : nullptr,
                                                   rest, completed);
                if (completed) actual.push_back(blockwise.frame(0.5f));
            }
            start += size;
        }
        expected.push_back(framewise.frame(0.5f));  // the window under way
        actual.push_back(blockwise.frame(0.5f));
        const std::string where = std::to_string(c.rate) + " Hz, " + std::to_string(c.channels) + " ch" +
                                  (c.wide ? ", 64-bit" : "");
        ASSERT_EQ(expected.size(), actual.size()) << where;
        // Guards against a comparison of almost nothing. The longest window, 3200 frames at 96000
        // Hz, fits six times into 20000, which makes seven records with the unfinished one.
        EXPECT_GT(expected.size(), 5u) << where;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            // Comparing bytes also catches a -0.0 in place of 0.0, which a comparison with ==
            // would accept.
            EXPECT_EQ(std::memcmp(&expected[i], &actual[i], sizeof(Telemetry)), 0) << where << ", record " << i;
        }
    }
}

TEST(OutputMonitor, MeteringAllocatesNothing) {
    OutputMonitor monitor;
    monitor.prepare(48000, 2);
    std::size_t windows = 0;
    std::size_t allocations = 0;
    {
        norvik::testing::AllocationCounter counter;
        // Windows of 1600 frames end at 1600, 3200 and 4800, so 5000 frames complete three. The
        // first and third are taken and the second is dropped, which puts both ways of ending a
        // window under the counter.
        for (int n = 0; n < 5000; ++n) {
            monitor.beginBlock();
            monitor.input(0.5, -0.5);
            monitor.observeGain(0.5);
            if (monitor.output(0.4, -0.4)) {
                ++windows;
                if (windows % 2 == 0) {
                    monitor.discardWindow();
                } else {
                    // The volatile variable keeps the compiler from dropping the read of the
                    // record.
                    volatile float a = monitor.frame(1.0f).attenuation;
                    (void)a;
                }
            }
        }
        allocations = counter.count();
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(windows, 3u);
}

} // namespace
