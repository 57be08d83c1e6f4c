/*
 * Carries blocks from processor to controller by one of two routes, picked when the queue opens:
 * the host's IDataExchangeHandler or a message queue of our own. DataExchangeHandler passes its
 * calls to Impl, which holds at most one locked block at a time. onConnect has to come before
 * onActivate, since it supplies the connection and host context that opening a queue uses. On the
 * controller side, DataExchangeReceiverHandler decodes the messages of the second route.
 */
#include "public.sdk/source/vst/utility/dataexchange.h"

#include "public.sdk/source/vst/utility/dataexchangefallback.h"

#include <cstring>
#include <utility>

namespace Steinberg {
namespace Vst {

namespace {

constexpr DataExchangeBlock invalidBlock {nullptr, 0, InvalidDataExchangeBlockID};

// Decides whether an open queue can be kept on activation. A field added to Config must be
// compared here too, or changing it would not reopen the queue.
bool sameConfig (const DataExchangeHandler::Config& a, const DataExchangeHandler::Config& b)
{
    return a.blockSize == b.blockSize && a.numBlocks == b.numBlocks && a.alignment == b.alignment &&
           a.userContextID == b.userContextID;
}

} // namespace

struct DataExchangeHandler::Impl
{
    IAudioProcessor* processor {nullptr};
    ConfigCallback configCallback;
    Config config {};

    // Held without a reference, so it has to stay valid from onConnect until onDisconnect clears
    // it.
    IConnectionPoint* connection {nullptr};
    IPtr<FUnknown> hostContext;
    IPtr<IDataExchangeHandler> hostHandler;
    std::unique_ptr<DataExchangeMessages::Queue> fallback;

    // Doubles as the open flag: any value other than the invalid identifier means a queue is open.
    DataExchangeQueueID queueID {InvalidDataExchangeQueueID};
    DataExchangeBlock currentBlock {invalidBlock};
    bool enabled {true};
    // Route of the open queue; locking, freeing and closing must follow the route that opened it.
    bool throughHost {false};

    bool isOpen () const { return queueID != InvalidDataExchangeQueueID; }

    void openQueue (bool forceUseMessageHandling)
    {
        if (hostHandler && !forceUseMessageHandling)
        {
            // A local identifier, so a refused call cannot leave queueID looking open. After a
            // refusal the handler stays closed; messages are used when there is no host handler or
            // the caller forces them.
            DataExchangeQueueID id = InvalidDataExchangeQueueID;
            if (hostHandler->openQueue (processor, config.blockSize, config.numBlocks, config.alignment,
                                        config.userContextID, &id) == kResultTrue)
            {
                throughHost = true;
                queueID = id;
            }
            return;
        }
        auto queue = std::make_unique<DataExchangeMessages::Queue> (hostContext, connection);
        if (queue->open (config))
        {
            throughHost = false;
            fallback = std::move (queue);
            // The fallback has a single queue and needs no identifier from it; 0 merely differs
            // from the invalid value and marks it open.
            queueID = 0;
        }
    }

    // notifyPeer is false only when the peer may already be gone (destruction).
    void closeQueue (bool notifyPeer)
    {
        if (!isOpen ())
            return;
        if (throughHost)
            hostHandler->closeQueue (queueID);
        else if (fallback && notifyPeer)
            fallback->close ();
        fallback.reset ();
        // The block's memory belonged to the closed queue, so it must not be handed out again.
        currentBlock = invalidBlock;
        queueID = InvalidDataExchangeQueueID;
    }

    DataExchangeBlock lockBlock ()
    {
        if (!isOpen ())
            return invalidBlock;
        if (currentBlock.blockID != InvalidDataExchangeBlockID)
            return currentBlock;
        if (throughHost)
        {
            // Reset on failure, because the host may have written to the block before refusing.
            if (hostHandler->lockBlock (queueID, &currentBlock) != kResultTrue)
                currentBlock = invalidBlock;
            return currentBlock;
        }
        // Identifier 0 just marks the block as held. When no block is free, currentBlock stays
        // invalid and that is what the caller gets.
        if (void* data = fallback->lockBlock ())
            currentBlock = {data, config.blockSize, 0};
        return currentBlock;
    }

    // With no block held there is nothing to return, which counts as done.
    bool freeBlock (bool send)
    {
        if (!isOpen () || currentBlock.blockID == InvalidDataExchangeBlockID)
            return true;
        if (throughHost)
        {
            const tresult result = hostHandler->freeBlock (queueID, currentBlock.blockID, send);
            // On this route the block is given up even if the host reports an error, so the next
            // lock asks for a new one.
            currentBlock = invalidBlock;
            return result == kResultTrue;
        }
        // On failure the block stays current, contents included: the next getCurrentOrNewBlock
        // returns it and the caller can send it again.
        if (!fallback->freeBlock (send))
            return false;
        currentBlock = invalidBlock;
        return true;
    }
};

DataExchangeHandler::DataExchangeHandler (IAudioProcessor* processor) : impl (std::make_unique<Impl> ())
{
    impl->processor = processor;
}

DataExchangeHandler::DataExchangeHandler (IAudioProcessor* processor, ConfigCallback&& callback)
: DataExchangeHandler (processor)
{
    impl->configCallback = std::move (callback);
}

DataExchangeHandler::DataExchangeHandler (IAudioProcessor* processor, const ConfigCallback& callback)
: DataExchangeHandler (processor)
{
    impl->configCallback = callback;
}

// A queue still open (the processor was never deactivated or disconnected) is closed, so the
// host keeps no queue of a processor that is gone. The controller may be gone already, so
// the message fallback ends without telling it.
DataExchangeHandler::~DataExchangeHandler () noexcept
{
    impl->closeQueue (false);
}

void DataExchangeHandler::onConnect (IConnectionPoint* other, FUnknown* hostContext)
{
    impl->connection = other;
    impl->hostContext = hostContext;
    // Stays null when the context does not offer the interface, which makes openQueue choose
    // messages.
    impl->hostHandler = FUnknownPtr<IDataExchangeHandler> (hostContext);
}

void DataExchangeHandler::onDisconnect (IConnectionPoint* /*other*/)
{
    // Must come first: closing still uses the host handler or the connection that the next lines
    // drop.
    impl->closeQueue (true);
    impl->connection = nullptr;
    impl->hostContext = nullptr;
    impl->hostHandler = nullptr;
}

void DataExchangeHandler::onActivate (const Vst::ProcessSetup& setup, bool forceUseMessageHandling)
{
    Config config {};
    // Without a callback, or when it answers false, nothing changes, and a queue that is already
    // open stays open.
    if (!impl->configCallback || !impl->configCallback (config, setup))
        return;
    if (impl->isOpen ())
    {
        if (sameConfig (impl->config, config))
            return;
        // Closed before the new configuration is stored, since blocks of the old queue have the
        // old size. Going from 4 to 8 blocks, for example, ends the old queue and opens another.
        impl->closeQueue (true);
    }
    impl->config = config;
    impl->openQueue (forceUseMessageHandling);
}

void DataExchangeHandler::onDeactivate ()
{
    impl->closeQueue (true);
}

DataExchangeBlock DataExchangeHandler::getCurrentOrNewBlock ()
{
    // Disabling does not give up a block already held; it can still be sent or discarded, and is
    // returned again once enabled.
    if (!impl->enabled)
        return invalidBlock;
    return impl->lockBlock ();
}

bool DataExchangeHandler::sendCurrentBlock ()
{
    return impl->freeBlock (true);
}

bool DataExchangeHandler::discardCurrentBlock ()
{
    return impl->freeBlock (false);
}

void DataExchangeHandler::enable (bool state)
{
    impl->enabled = state;
}

bool DataExchangeHandler::isEnabled () const
{
    return impl->enabled;
}

struct DataExchangeReceiverHandler::Impl
{
    // Not owned; the receiver must outlive this handler.
    IDataExchangeReceiver* receiver {nullptr};
};

DataExchangeReceiverHandler::DataExchangeReceiverHandler (IDataExchangeReceiver* receiver)
: impl (std::make_unique<Impl> ())
{
    impl->receiver = receiver;
}

DataExchangeReceiverHandler::~DataExchangeReceiverHandler () noexcept = default;

// A message missing an attribute its kind needs is left unhandled.
bool DataExchangeReceiverHandler::onMessage (IMessage* msg)
{
    namespace M = DataExchangeMessages;
    if (!msg || !impl->receiver)
        return false;
    const char* id = msg->getMessageID ();
    IAttributeList* attributes = msg->getAttributes ();
    int64 userContext = 0;
    // Every kind of message carries the user context, so it is checked before the kinds are told
    // apart.
    if (!id || !attributes || attributes->getInt (M::kUserContextIDKey, userContext) != kResultTrue)
        return false;
    const auto context = static_cast<DataExchangeUserContextID> (userContext);

    if (std::strcmp (id, M::kData) == 0)
    {
        const void* data = nullptr;
        uint32 size = 0;
        if (attributes->getBinary (M::kDataKey, data, size) != kResultTrue)
            return false;
        // The cast is there because DataExchangeBlock has a non-const pointer. The memory belongs
        // to the message's attributes, so the receiver must copy what it wants to keep.
        DataExchangeBlock block {const_cast<void*> (data), size, 0};
        impl->receiver->onDataExchangeBlocksReceived (context, 1, &block, false);
        return true;
    }
    if (std::strcmp (id, M::kQueueOpened) == 0)
    {
        int64 blockSize = 0;
        if (attributes->getInt (M::kBlockSizeKey, blockSize) != kResultTrue)
            return false;
        // The receiver's answer is not used: blocks that come as messages are delivered on the
        // thread that calls onMessage, and reported as not on a background thread.
        TBool dispatchOnBackgroundThread = false;
        impl->receiver->queueOpened (context, static_cast<uint32> (blockSize), dispatchOnBackgroundThread);
        return true;
    }
    if (std::strcmp (id, M::kQueueClosed) == 0)
    {
        impl->receiver->queueClosed (context);
        return true;
    }
    // Any other message is left for the controller to handle itself.
    return false;
}

} // namespace Vst
} // namespace Steinberg
