/*
 * Keeps a table of block queues in which a queue's ID is its slot number. Opening a queue
 * allocates one memory area, cuts it into equal blocks and puts their indices in the returned
 * ring; locking takes an index out, freeing puts it in sent or discarded, and delivery passes the
 * sent blocks to the receiver before returning their indices. The main thread owns the queues
 * through `owned`, while the audio thread finds them only through the atomic pointers in `slots`,
 * so both must change together. A processor must be bound to a receiver before it can open a
 * queue.
 */
#include "host/data_exchange_service.h"

#include <new>

namespace norvikhost {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// The object's identity: the pointer its FUnknown interface answers with.
FUnknown* identity(FUnknown* object) {
    // COM rules give an object one FUnknown pointer whichever interface is asked, so a processor
    // bound through one interface is found again through another. The reference taken here is
    // dropped on return: the result is a map key and keeps nothing alive.
    FUnknownPtr<FUnknown> unknown(object);
    return unknown.get();
}

// Subtracting one flips the lowest set bit and those below it: 8 & 7 is 0, but 12 & 11 is 8. Zero
// would pass that test too, hence the separate check.
bool isPowerOfTwo(uint32 value) { return value != 0 && (value & (value - 1)) == 0; }

// Memory from the aligned operator new[] must be freed with the same alignment, so the deleter
// carries it along.
struct AlignedDelete {
    std::size_t alignment;
    void operator()(std::byte* memory) const { ::operator delete[](memory, std::align_val_t{alignment}); }
};

} // namespace

// Blocks circulate by index: returned (main -> audio), discarded (audio only, reused
// first) and sent (audio -> main). `locked` is touched by the audio thread only.
struct DataExchangeService::Queue {
    IPtr<IDataExchangeReceiver> receiver;
    DataExchangeUserContextID userContextID = 0;
    uint32 blockSize = 0;
    // Distance between block starts: blockSize rounded up to the alignment.
    std::size_t stride = 0;
    std::unique_ptr<std::byte[], AlignedDelete> memory{nullptr, AlignedDelete{0}};
    OneReaderOneWriter::RingBuffer<DataExchangeBlockID> returned;
    OneReaderOneWriter::RingBuffer<DataExchangeBlockID> discarded;
    OneReaderOneWriter::RingBuffer<DataExchangeBlockID> sent;
    // Has one entry per block, so its size is also the limit for valid block IDs in freeBlock.
    std::vector<unsigned char> locked;
    std::vector<DataExchangeBlock> delivery;
    std::vector<DataExchangeBlockID> deliveryIds; // the receiver may scribble on delivery

    // Does not check id; callers pass only IDs taken from a ring.
    DataExchangeBlock block(DataExchangeBlockID id) const { return {memory.get() + id * stride, blockSize, id}; }
};

DataExchangeService::DataExchangeService(uint32 maxQueues)
    : owned(maxQueues), slots(std::make_unique<std::atomic<Queue*>[]>(maxQueues)) {
    for (uint32 i = 0; i < maxQueues; ++i)
        slots[i].store(nullptr);
}

// Defaulted here because unique_ptr needs the complete Queue type to delete it.
DataExchangeService::~DataExchangeService() = default;

// A null processor is ignored. Binding again replaces the receiver for queues opened later; open
// queues hold their own reference to the earlier one.
void DataExchangeService::bind(FUnknown* processor, IDataExchangeReceiver* receiver) {
    if (FUnknown* key = identity(processor))
        receivers[key] = receiver;
}

void DataExchangeService::unbind(FUnknown* processor) {
    receivers.erase(identity(processor));
}

tresult DataExchangeService::openQueue(IAudioProcessor* processor, uint32 blockSize, uint32 numBlocks,
                                       uint32 alignment, DataExchangeUserContextID userContextID,
                                       DataExchangeQueueID* outID) {
    // The ID is made invalid before the other checks, so a caller never finds a stale ID after a
    // failure.
    if (!outID)
        return kInvalidArgument;
    *outID = InvalidDataExchangeQueueID;
    if (!processor || blockSize == 0 || numBlocks == 0 || (alignment != 0 && !isPowerOfTwo(alignment)))
        return kInvalidArgument;
    const auto paired = receivers.find(identity(processor));
    if (paired == receivers.end() || !paired->second)
        return kResultFalse;
    // Takes the lowest free slot. Slots are reused, so the ID of a closed queue may later name a
    // different one.
    std::size_t slot = 0;
    while (slot < owned.size() && owned[slot])
        ++slot;
    if (slot == owned.size())
        return kOutOfMemory;

    auto queue = std::make_unique<Queue>();
    queue->receiver = paired->second;
    queue->userContextID = userContextID;
    queue->blockSize = blockSize;
    const std::size_t align = alignment != 0 ? alignment : alignof(std::max_align_t);
    // Rounds up so that every block starts aligned, not just the first. With blockSize 100 and
    // alignment 32, (100 + 31) / 32 is 4, giving a stride of 128.
    queue->stride = (std::size_t{blockSize} + align - 1) / align * align;
    try {
        queue->memory = {static_cast<std::byte*>(::operator new[](queue->stride * numBlocks, std::align_val_t{align})),
                         AlignedDelete{align}};
        // Each ring has room for all the blocks, since they may all be in the same one at once.
        queue->returned.resize(numBlocks);
        queue->discarded.resize(numBlocks);
        queue->sent.resize(numBlocks);
        queue->locked.assign(numBlocks, 0);
        queue->delivery.resize(numBlocks);
        queue->deliveryIds.resize(numBlocks);
    } catch (const std::bad_alloc&) {
        // Whatever was already allocated goes with the local queue; no slot has been touched yet.
        return kOutOfMemory;
    }
    for (DataExchangeBlockID id = 0; id < numBlocks; ++id)
        queue->returned.push(id);

    TBool backgroundThread = false;
    // The receiver hears of the queue before the audio thread can find it, so no block can arrive
    // ahead of queueOpened. The release store pairs with the acquire in queueAt and makes the
    // filled rings and memory visible along with the pointer.
    queue->receiver->queueOpened(userContextID, blockSize, backgroundThread);
    slots[slot].store(queue.get(), std::memory_order_release);
    owned[slot] = std::move(queue);
    *outID = static_cast<DataExchangeQueueID>(slot);
    return kResultTrue;
}

// The audio thread must have finished with this queue, because it is destroyed on return. The slot
// is emptied before queueClosed, so the ID is already invalid when the receiver is told; `owner`
// keeps the receiver alive during that call.
tresult DataExchangeService::closeQueue(DataExchangeQueueID queueID) {
    Queue* queue = queueAt(queueID);
    if (!queue)
        return kInvalidArgument;
    deliver(*queue);
    slots[queueID].store(nullptr, std::memory_order_release);
    const auto owner = std::move(owned[queueID]);
    owner->receiver->queueClosed(owner->userContextID);
    return kResultTrue;
}

DataExchangeService::Queue* DataExchangeService::queueAt(DataExchangeQueueID queueID) const {
    // The audio thread may read this size because the vector keeps its length after construction.
    // The elements belong to the main thread and are not read here.
    if (queueID >= owned.size())
        return nullptr;
    return slots[queueID].load(std::memory_order_acquire);
}

tresult DataExchangeService::lockBlock(DataExchangeQueueID queueID, DataExchangeBlock* block) {
    Queue* queue = queueAt(queueID);
    if (!queue || !block)
        return kInvalidArgument;
    DataExchangeBlockID id = 0;
    // Fails when every block is locked or waiting for delivery. With two blocks both sent, a third
    // lock gets kOutOfMemory until the main thread has delivered. A reused block still holds its
    // earlier contents.
    if (!queue->discarded.pop(id) && !queue->returned.pop(id))
        return kOutOfMemory;
    queue->locked[id] = 1;
    *block = queue->block(id);
    return kResultTrue;
}

tresult DataExchangeService::freeBlock(DataExchangeQueueID queueID, DataExchangeBlockID blockID,
                                       TBool sendToController) {
    Queue* queue = queueAt(queueID);
    // The range check must precede the lookup. The locked flag stops a second free of the same
    // block, which would put its index in circulation twice.
    if (!queue || blockID >= queue->locked.size() || !queue->locked[blockID])
        return kInvalidArgument;
    queue->locked[blockID] = 0;
    // Every block is in at most one ring, so a ring sized for all of them never refuses.
    (sendToController ? queue->sent : queue->discarded).push(blockID);
    return kResultTrue;
}

std::size_t DataExchangeService::deliver(Queue& queue) {
    uint32 count = 0;
    DataExchangeBlockID id = 0;
    while (count < queue.delivery.size() && queue.sent.pop(id)) {
        queue.deliveryIds[count] = id;
        queue.delivery[count++] = queue.block(id);
    }
    if (count == 0)
        return 0;
    // The indices go back only after the receiver returns; otherwise the audio thread could lock a
    // block and overwrite it while it is being read.
    queue.receiver->onDataExchangeBlocksReceived(queue.userContextID, count, queue.delivery.data(), false);
    for (uint32 i = 0; i < count; ++i)
        queue.returned.push(queue.deliveryIds[i]);
    return count;
}

std::size_t DataExchangeService::pump() {
    std::size_t delivered = 0;
    for (std::size_t slot = 0; slot < owned.size(); ++slot) {
        if (owned[slot])
            delivered += deliver(*owned[slot]);
    }
    return delivered;
}

std::size_t DataExchangeService::openQueueCount() const {
    std::size_t count = 0;
    for (const auto& queue : owned)
        count += queue ? 1 : 0;
    return count;
}

} // namespace norvikhost
