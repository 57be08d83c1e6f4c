// Fixed-capacity ring buffer for exactly one reading and one writing thread.
//
// push and pop never allocate, lock or wait, so either side may be an audio thread. Only
// resize allocates; call it while neither side is using the buffer.
#pragma once

#include "pluginterfaces/base/ftypes.h"

#include <atomic>
#include <cstddef>
#include <utility>
#include <vector>

namespace Steinberg {
namespace OneReaderOneWriter {

template <typename ItemT>
class RingBuffer
{
public:
    RingBuffer (size_t initialNumberOfItems = 0)
    {
        if (initialNumberOfItems != 0)
            resize (initialNumberOfItems);
    }

    // Number of items the buffer can hold.
    size_t size () const noexcept { return items.size (); }

    // Sets the capacity and empties the buffer.
    void resize (size_t newNumberOfItems)
    {
        items.assign (newNumberOfItems, ItemT {});
        readCount.store (0, std::memory_order_relaxed);
        writeCount.store (0, std::memory_order_relaxed);
    }

    // Writer side: false when the buffer is full.
    bool push (const ItemT& item) noexcept { return emplace (item); }
    bool push (ItemT&& item) noexcept { return emplace (std::move (item)); }

    // Reader side: false when the buffer is empty.
    bool pop (ItemT& item) noexcept
    {
        const size_t read = readCount.load (std::memory_order_relaxed);
        if (read == writeCount.load (std::memory_order_acquire))
            return false;
        item = std::move (items[read % items.size ()]);
        readCount.store (read + 1, std::memory_order_release);
        return true;
    }

private:
    // The counters only ever grow; their difference is the fill level. Indexing by the
    // remainder keeps every slot usable, and a size_t counter does not wrap in practice.
    template <typename T>
    bool emplace (T&& item) noexcept
    {
        const size_t write = writeCount.load (std::memory_order_relaxed);
        if (items.empty () || write - readCount.load (std::memory_order_acquire) == items.size ())
            return false;
        items[write % items.size ()] = std::forward<T> (item);
        writeCount.store (write + 1, std::memory_order_release);
        return true;
    }

    std::vector<ItemT> items;
    std::atomic<size_t> readCount {0};
    std::atomic<size_t> writeCount {0};
};

} // namespace OneReaderOneWriter
} // namespace Steinberg
