// The message fallback of DataExchangeHandler, used when the host offers no data exchange
// service: blocks allocated here, carried to the controller as IMessages.
#pragma once

#include "base/source/timer.h"
#include "public.sdk/source/vst/utility/dataexchange.h"
#include "public.sdk/source/vst/utility/ringbuffer.h"
#include "pluginterfaces/vst/ivsthostapplication.h"

#include <cstddef>
#include <memory>

namespace Steinberg {
namespace Vst {
namespace DataExchangeMessages {

// Message identifiers and attribute keys; receivers on the other side depend on them.
inline constexpr const char* kData = "DataExchange";
inline constexpr const char* kQueueOpened = "DataExchangeQueueOpened";
inline constexpr const char* kQueueClosed = "DataExchangeQueueClosed";
inline constexpr const char* kDataKey = "Data";
inline constexpr const char* kBlockSizeKey = "BlockSize";
inline constexpr const char* kUserContextIDKey = "UserContextID";

// One open queue of the fallback.
//
// Threads: open, close and the destructor run on the control thread; lockBlock and
// freeBlock on the audio thread; onTimer on the thread that called open (the timer's
// thread). Blocks move between them through single-reader single-writer rings:
//   free      timer thread -> audio thread (blocks back from delivery, and initially all)
//   sent      audio thread -> timer thread
//   discarded audio thread only (blocks returned unsent, reused first)
class Queue : public ITimerCallback
{
public:
    // hostContext must offer IHostApplication (messages are allocated through it).
    Queue (FUnknown* hostContext, IConnectionPoint* connection);
    ~Queue () noexcept override;

    // Allocates the blocks, starts the timer and tells the receiver. False (and nothing
    // held) without a host application, a connection, a timer or memory, or for a
    // configuration with no blocks, empty blocks or an alignment that is not a power of two.
    bool open (const DataExchangeHandler::Config& config);
    // Stops the timer, tells the receiver and frees every block.
    void close ();

    // Audio thread. The locked block, or nullptr when one is already locked or none is free.
    void* lockBlock ();
    // Audio thread. Returns the locked block, sending it or not.
    bool freeBlock (bool send);

    void onTimer (Timer* timer) override;

private:
    struct AlignedDelete
    {
        std::size_t alignment;
        void operator() (std::byte* memory) const;
    };

    template <typename Fill>
    void post (const char* messageID, Fill&& fill);
    void release ();

    IPtr<IHostApplication> hostApp;
    IConnectionPoint* connection;
    DataExchangeHandler::Config config {};
    std::unique_ptr<std::byte[], AlignedDelete> memory {nullptr, AlignedDelete {0}};
    IPtr<Timer> timer;
    OneReaderOneWriter::RingBuffer<void*> freeBlocks;
    OneReaderOneWriter::RingBuffer<void*> sentBlocks;
    OneReaderOneWriter::RingBuffer<void*> discardedBlocks;
    void* lockedBlock {nullptr};
};

} // namespace DataExchangeMessages
} // namespace Vst
} // namespace Steinberg
