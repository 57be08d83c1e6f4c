#include "norvik/dsp/telemetry_mailbox.h"

#include <cstring>

namespace norvik {

void TelemetryMailbox::publish(const Telemetry& record) {
    std::uint32_t words[wordCount];
    std::memcpy(words, &record, sizeof(words));
    sequence.fetch_add(1, std::memory_order_seq_cst);
    // The increment alone does not keep the relaxed payload stores below from becoming
    // visible before it; without this fence a reader could copy new words and still see
    // the old, even counter.
    std::atomic_thread_fence(std::memory_order_release);
    for (std::size_t i = 0; i < wordCount; ++i) {
        payload[i].store(words[i], std::memory_order_relaxed);
    }
    sequence.fetch_add(1, std::memory_order_seq_cst);
}

bool TelemetryMailbox::read(Telemetry& out) const {
    const std::uint32_t before = sequence.load(std::memory_order_acquire);
    if (before & 1u) return false;
    std::uint32_t words[wordCount]{};
    for (std::size_t i = 0; i < wordCount; ++i) {
        words[i] = payload[i].load(std::memory_order_relaxed);
    }
    std::atomic_thread_fence(std::memory_order_acquire);
    if (sequence.load(std::memory_order_relaxed) != before) return false;
    std::memcpy(&out, words, sizeof(words));
    return true;
}

} // namespace norvik
