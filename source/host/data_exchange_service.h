#pragma once

#include "pluginterfaces/base/smartpointer.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstdataexchange.h"
#include "public.sdk/source/vst/utility/ringbuffer.h"

#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
#include <vector>

namespace norvikhost {

// The host side of data exchange: queues of blocks from a processor's audio thread to the
// edit controller paired with that processor.
//
// Threads: bind, unbind, openQueue, closeQueue and pump run on the host's main thread;
// lockBlock and freeBlock on the processor's audio thread, where they neither allocate,
// lock nor wait. Blocks reach the receiver only from pump, on the thread calling it, in the
// order they were sent; the receiver's wish for a background thread is not honoured and
// onBackgroundThread is always false.
class DataExchangeService {
public:
    explicit DataExchangeService(Steinberg::uint32 maxQueues = 16);
    ~DataExchangeService();

    DataExchangeService(const DataExchangeService&) = delete;
    DataExchangeService& operator=(const DataExchangeService&) = delete;

    // Pairs a processor (any interface of it) with the receiver its queues deliver to.
    void bind(Steinberg::FUnknown* processor, Steinberg::Vst::IDataExchangeReceiver* receiver);
    // Forgets the pairing; queues already open keep their receiver until closed.
    void unbind(Steinberg::FUnknown* processor);

    //--- the IDataExchangeHandler calls
    // kResultTrue; kInvalidArgument for a missing outID, no blocks, empty blocks or an
    // alignment that is not a power of two; kResultFalse for a processor without a receiver;
    // kOutOfMemory when every queue slot is taken or the blocks cannot be allocated.
    Steinberg::tresult openQueue(Steinberg::Vst::IAudioProcessor* processor, Steinberg::uint32 blockSize,
                                 Steinberg::uint32 numBlocks, Steinberg::uint32 alignment,
                                 Steinberg::Vst::DataExchangeUserContextID userContextID,
                                 Steinberg::Vst::DataExchangeQueueID* outID);
    // Delivers the blocks already sent, then tells the receiver the queue is closed.
    Steinberg::tresult closeQueue(Steinberg::Vst::DataExchangeQueueID queueID);
    Steinberg::tresult lockBlock(Steinberg::Vst::DataExchangeQueueID queueID,
                                 Steinberg::Vst::DataExchangeBlock* block);
    // kInvalidArgument for a block that is not locked.
    Steinberg::tresult freeBlock(Steinberg::Vst::DataExchangeQueueID queueID,
                                 Steinberg::Vst::DataExchangeBlockID blockID, Steinberg::TBool sendToController);

    // Delivers every block sent so far, one receiver call per queue; returns how many.
    std::size_t pump();

    std::size_t openQueueCount() const;

private:
    struct Queue;

    Queue* queueAt(Steinberg::Vst::DataExchangeQueueID queueID) const;
    std::size_t deliver(Queue& queue);

    std::map<Steinberg::FUnknown*, Steinberg::IPtr<Steinberg::Vst::IDataExchangeReceiver>> receivers;
    std::vector<std::unique_ptr<Queue>> owned;
    std::unique_ptr<std::atomic<Queue*>[]> slots;
};

} // namespace norvikhost
