/*
 * Tests handing the newest record from one writer to its readers, first on a single thread and
 * then with two readers racing the writer. Records are filled and compared as raw words, so a copy
 * is judged over its whole size and not by a few fields.
 */
#include "norvik/dsp/telemetry_mailbox.h"

#include "support/allocation_counter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

using norvik::Telemetry;
using norvik::TelemetryMailbox;

constexpr std::size_t words = TelemetryMailbox::wordCount;

// A record whose every 32-bit word follows from its sequence number, so a copy that
// mixes two records is recognisable from its content alone.
void stamp(Telemetry& record, std::uint32_t sequence) {
    std::uint32_t w[words];
    w[0] = sequence;
    // The racing readers compare frames with the last sequence number, so the start of the record
    // must hold that number alone, without the pattern.
    w[1] = 0;
    for (std::size_t i = 2; i < words; ++i) {
        // The multiplier is odd, so modulo 2^32 two different sequences never give the same word
        // at the same position. Sequence 1 gives 2654516767 at i = 2, while sequence 2 wraps round
        // to 1013985232.
        w[i] = sequence * 2654435761u + static_cast<std::uint32_t>(i) * 40503u;
    }
    std::memcpy(&record, w, sizeof(w));
}

// Rebuilds the record from its own first word, so an intact record passes whatever its age;
// freshness has to be checked separately.
bool consistent(const Telemetry& record) {
    std::uint32_t w[words];
    std::memcpy(w, &record, sizeof(w));
    Telemetry expected;
    stamp(expected, w[0]);
    return std::memcmp(&record, &expected, sizeof(Telemetry)) == 0;
}

TEST(TelemetryMailbox, NeverPublishedReadsAsZero) {
    const auto mailbox = std::make_unique<TelemetryMailbox>();
    auto out = std::make_unique<Telemetry>();
    // Filled with non-zero bytes so that a read which reports success without writing anything
    // fails the comparison.
    std::memset(out.get(), 0xA5, sizeof(Telemetry));
    ASSERT_TRUE(mailbox->read(*out));
    const Telemetry zero{};
    EXPECT_EQ(std::memcmp(out.get(), &zero, sizeof(Telemetry)), 0);
}

TEST(TelemetryMailbox, ReadReturnsTheNewestRecord) {
    const auto mailbox = std::make_unique<TelemetryMailbox>();
    auto first = std::make_unique<Telemetry>();
    auto second = std::make_unique<Telemetry>();
    first->frames = 1600;
    first->sampleRate = 48000;
    first->channels = 2;
    first->attenuation = 3.5f;
    first->waveLeft[0] = -0.5f;
    first->waveRight[1023] = 0.25f;
    stamp(*second, 77);
    auto out = std::make_unique<Telemetry>();
    mailbox->publish(*first);
    ASSERT_TRUE(mailbox->read(*out));
    EXPECT_EQ(std::memcmp(out.get(), first.get(), sizeof(Telemetry)), 0);
    mailbox->publish(*second);
    ASSERT_TRUE(mailbox->read(*out));
    EXPECT_EQ(std::memcmp(out.get(), second.get(), sizeof(Telemetry)), 0);
}

// One writer publishes as fast as it can while readers copy continuously. A read either
// fails and leaves its destination exactly as it was, or delivers a whole record that is
// no older than the one it delivered before. Once the writer has finished, a read must
// succeed with its last record.
TEST(TelemetryMailbox, ReadersNeverSeeATornRecord) {
    const auto mailbox = std::make_unique<TelemetryMailbox>();
    const std::uint32_t publishes = 20000;
    std::atomic<bool> writing{true};
    // Threads only count their failures here; the assertion is made once, after they have joined.
    std::atomic<int> faults{0};
    auto record = std::make_unique<Telemetry>();
    stamp(*record, 1);
    // Published before the readers start, because the all-zero record of an unused mailbox does
    // not fit the stamp pattern and would count as a fault.
    mailbox->publish(*record);

    auto reader = [&] {
        auto out = std::make_unique<Telemetry>();
        auto kept = std::make_unique<Telemetry>();
        stamp(*out, 0);
        std::uint32_t newest = 0;
        do {
            std::memcpy(kept.get(), out.get(), sizeof(Telemetry));
            if (mailbox->read(*out)) {
                std::uint32_t sequence = 0;
                std::memcpy(&sequence, out.get(), sizeof(sequence));
                // An equal sequence is fine, since a reader may fetch the same record twice
                // between publishes.
                if (!consistent(*out) || sequence < newest) faults.fetch_add(1);
                newest = sequence;
            } else if (std::memcmp(out.get(), kept.get(), sizeof(Telemetry)) != 0) {
                faults.fetch_add(1);
            }
        } while (writing.load());
        // The flag is cleared after the last publish, so a reader that has seen it false must now
        // get record 20000.
        if (!mailbox->read(*out) || !consistent(*out) || out->frames != publishes) faults.fetch_add(1);
    };

    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r) readers.emplace_back(reader);
    for (std::uint32_t n = 2; n <= publishes; ++n) {
        stamp(*record, n);
        mailbox->publish(*record);
    }
    writing.store(false);
    for (auto& t : readers) t.join();

    EXPECT_EQ(faults.load(), 0);
}

TEST(TelemetryMailbox, PublishAndReadAllocateNothing) {
    const auto mailbox = std::make_unique<TelemetryMailbox>();
    auto record = std::make_unique<Telemetry>();
    auto out = std::make_unique<Telemetry>();
    stamp(*record, 5);
    bool read = false;
    std::size_t allocations = 0;
    {
        norvik::testing::AllocationCounter counter;
        mailbox->publish(*record);
        read = mailbox->read(*out);
        // Taken inside the scope, with the assertions left until after it, so that their own
        // allocations cannot be counted.
        allocations = counter.count();
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_TRUE(read);
    EXPECT_TRUE(consistent(*out));
}

} // namespace
