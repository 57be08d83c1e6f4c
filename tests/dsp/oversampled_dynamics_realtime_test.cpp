/*
 * Counts heap allocations while a prepared processor, mono and then stereo, is switched between
 * modes, processed, aligned, read and reset at each factor, and expects none. The processor and
 * the test's own buffers are set up before the counter starts, so they stay out of the count.
 */
#include "norvik/dsp/oversampled_dynamics.h"

#include "dynamics_fixture.h"
#include "support/allocation_counter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using ambrel::Parameter;
using norvik::testing::AllocationCounter;

TEST(OversampledDynamicsRealtime, NothingAfterPrepareAllocates) {
    for (unsigned channels : {1u, 2u}) {
        norvik::OversampledDynamics dynamics;
        ASSERT_TRUE(dynamics.prepare(44100, channels, 8192, dsptest::rawWith({{Parameter::threshold, -600}})));
        const auto input = dsptest::loudMix(8192, channels);
        std::vector<float> output(input.size());
        std::vector<float> frame(channels);

        AllocationCounter counter;
        for (int mode : {0, 1}) {
            dynamics.setRaw(Parameter::hardSoft, mode);
            dynamics.setRaw(Parameter::dither, mode == 1 ? 0 : 1);
            for (unsigned factor : dsptest::factors) {
                dynamics.resetMeters();
                dynamics.process(factor, input.data(), output.data(), 8192);
                // The buffers hold 8192 frames, so this request for 10000 relies on process
                // stopping at the prepared maximum.
                dynamics.process(factor, input.data(), output.data(), 10000);
                dynamics.process(factor, input.data(), output.data(), 1);
                // Walks the interleaved output one frame at a time: in stereo, frame 99 starts at
                // sample 198.
                for (std::size_t i = 0; i < 100; ++i) dynamics.align(factor, output.data() + i * channels, channels, mode == 1);
                dynamics.align(factor, frame.data(), 0, false);
                dynamics.reset(factor);
                (void)dynamics.diagnostics(factor);
            }
            dynamics.reset();
        }
        EXPECT_EQ(counter.count(), 0u) << channels << " channels";
    }
}

} // namespace
