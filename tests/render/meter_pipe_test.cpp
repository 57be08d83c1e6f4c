#include "render/meter_pipe.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

using norvikrender::MeterPipe;

// Chunks reach the consumer whole and in order, copied or handed over, while the producer
// refills the buffers it gets back: a hand-over never returns a buffer the consumer still
// has to read. The consumer is slow at first, so that chunks queue up.
TEST(MeterPipe, DeliversEveryChunkInOrderWhileTheProducerGoesOn) {
    std::vector<double> seen;
    int consumed = 0;
    MeterPipe pipe(2, [&](const double* x, std::size_t frames) {
        if (consumed++ < 3)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        seen.insert(seen.end(), x, x + 2 * frames);
    });
    constexpr std::size_t capacity = 100;
    std::vector<double> buffer(2 * capacity);
    std::vector<double> expected;
    for (std::size_t chunk = 0; chunk < 40; ++chunk) {
        const std::size_t frames = chunk * 37 % (capacity + 1);
        for (std::size_t i = 0; i < 2 * frames; ++i)
            buffer[i] = static_cast<double>(chunk * 1000 + i);
        expected.insert(expected.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(2 * frames));
        if (chunk % 3 == 0) {
            pipe.copy(buffer.data(), frames);
        } else {
            pipe.handOver(buffer, frames);
            ASSERT_EQ(buffer.size(), 2 * capacity);
        }
    }
    pipe.drain();
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(consumed, 39); // chunk 0 has no frames
}

} // namespace
