#include "ambrel/processor.h"

#include "processor_fixture.h"
#include "support/allocation_counter.h"
#include "support/throws_with.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

using ambrel::Parameter;
using ambrel::Processor;
using ambrel::testing::preparedCore;
using ambrel::testing::sine;
using norvik::testing::AllocationCounter;
using norvik::testing::throwsWith;

TEST(ProcessorRealtime, NothingAfterPrepareAllocates) {
    for (unsigned channels : {1u, 2u}) {
        Processor core;
        core.prepare(44100, channels, 512);
        auto block = sine(512, channels, 1.2, 700.0);
        const auto loud = block;
        std::vector<std::int16_t> pcm(512 * channels, 20000);

        AllocationCounter counter;
        for (int mode : {0, 1}) {
            core.setRaw(Parameter::hardSoft, mode);
            core.setRaw(Parameter::dither, mode == 1 ? 0 : 1);
            core.process(block.data(), 512);
            block = loud;  // same size: a copy, no allocation
            core.setNormalized(Parameter::threshold, 0.3);
            core.process(block.data(), 100);
            core.process(block.data(), 1);
            core.processPcm16(pcm.data(), 512);
            core.updateCoefficients();
            core.reset();
            core.clearResamplerHistories();
            core.resetMeters();
        }
        EXPECT_EQ(counter.count(), 0u) << channels << " channels";
    }
}

TEST(ProcessorRealtime, MoveHandsOverThePreparedCore) {
    const std::initializer_list<ambrel::testing::Setting> settings = {
        {Parameter::hardSoft, 1}, {Parameter::threshold, -700}, {Parameter::dither, 0}};
    auto source = preparedCore(48000, 2, 256, settings);
    auto reference = preparedCore(48000, 2, 256, settings);
    auto warmUp = sine(256, 2, 0.9, 500.0, 48000.0);
    auto warmUpCopy = warmUp;
    source.process(warmUp.data(), 256);
    reference.process(warmUpCopy.data(), 256);

    Processor target;
    target = std::move(source);
    EXPECT_TRUE(target.prepared());
    EXPECT_EQ(target.raw(Parameter::threshold), -700);
    EXPECT_EQ(target.diagnostics().mainEnvelope, reference.diagnostics().mainEnvelope);

    auto block = sine(256, 2, 0.9, 500.0, 48000.0, 256);
    auto expected = block;
    reference.process(expected.data(), 256);
    {
        AllocationCounter counter;
        target.process(block.data(), 256);
        EXPECT_EQ(counter.count(), 0u);
    }
    EXPECT_EQ(block, expected);  // histories, dither and envelopes came along

    // The source gave its buffers away and says so instead of writing through them.
    EXPECT_FALSE(source.prepared());  // NOLINT(bugprone-use-after-move)
    EXPECT_TRUE(throwsWith<std::logic_error>([&] { source.process(block.data(), 1); },
                                             "prepare must be called"));
    source.prepare(48000, 2, 16);
    EXPECT_NO_THROW(source.process(block.data(), 16));
}

} // namespace
