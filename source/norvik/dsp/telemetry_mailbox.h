#pragma once

#include "norvik/dsp/telemetry.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace norvik {

// Single-slot mailbox for the newest Telemetry record: one writer, any number of
// readers on other threads. A sequence lock: the counter is odd while a write is in
// progress, and a reader that overlaps a write gets false instead of a torn record.
// Every access to the shared payload is a 32-bit atomic word, so there is no data race
// and neither side ever blocks or allocates.
class TelemetryMailbox {
public:
    static constexpr std::size_t wordCount = sizeof(Telemetry) / sizeof(std::uint32_t);

    // Writer side; the record becomes visible to readers as a whole.
    void publish(const Telemetry& record);

    // Reader side. True with the newest record (all zero before the first publish);
    // false, leaving `out` untouched, when a publish overlapped the copy. There is no
    // retry loop: the caller simply asks again on its next tick.
    bool read(Telemetry& out) const;

private:
    static_assert(sizeof(Telemetry) % sizeof(std::uint32_t) == 0);
    static_assert(std::atomic<std::uint32_t>::is_always_lock_free);

    std::atomic<std::uint32_t> payload[wordCount]{};
    std::atomic<std::uint32_t> sequence{0};
};

static_assert(TelemetryMailbox::wordCount == 2062);

} // namespace norvik
