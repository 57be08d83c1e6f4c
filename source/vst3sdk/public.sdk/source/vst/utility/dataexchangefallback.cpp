#include "public.sdk/source/vst/utility/dataexchangefallback.h"

#include "pluginterfaces/vst/ivstmessage.h"

#include <new>

namespace Steinberg {
namespace Vst {
namespace DataExchangeMessages {

namespace {

bool isPowerOfTwo (uint32 value) { return value != 0 && (value & (value - 1)) == 0; }

} // namespace

void Queue::AlignedDelete::operator() (std::byte* block) const
{
    ::operator delete[] (block, std::align_val_t {alignment});
}

Queue::Queue (FUnknown* hostContext, IConnectionPoint* connection)
: hostApp (FUnknownPtr<IHostApplication> (hostContext)), connection (connection)
{
}

Queue::~Queue () noexcept
{
    release ();
}

// Sends one message, built through the host, to the connected controller: every message
// names the queue's user context; fill adds the rest.
template <typename Fill>
void Queue::post (const char* messageID, Fill&& fill)
{
    TUID messageIID;
    IMessage::iid.toTUID (messageIID);
    IMessage* raw = nullptr;
    if (hostApp->createInstance (messageIID, messageIID, reinterpret_cast<void**> (&raw)) != kResultOk ||
        !raw)
        return;
    IPtr<IMessage> message = owned (raw);
    message->setMessageID (messageID);
    IAttributeList* attributes = message->getAttributes ();
    if (!attributes)
        return;
    attributes->setInt (kUserContextIDKey, config.userContextID);
    fill (*attributes);
    connection->notify (message);
}

bool Queue::open (const DataExchangeHandler::Config& newConfig)
{
    release ();
    if (!hostApp || !connection || newConfig.blockSize == 0 || newConfig.numBlocks == 0)
        return false;
    if (newConfig.alignment != 0 && !isPowerOfTwo (newConfig.alignment))
        return false;

    // All blocks share one allocation; each starts on the alignment boundary.
    const std::size_t alignment =
        newConfig.alignment != 0 ? newConfig.alignment : alignof (std::max_align_t);
    const std::size_t stride = (newConfig.blockSize + alignment - 1) / alignment * alignment;
    try
    {
        memory = {static_cast<std::byte*> (::operator new[] (stride * newConfig.numBlocks,
                                                             std::align_val_t {alignment})),
                  AlignedDelete {alignment}};
        freeBlocks.resize (newConfig.numBlocks);
        sentBlocks.resize (newConfig.numBlocks);
        discardedBlocks.resize (newConfig.numBlocks);
    }
    catch (const std::bad_alloc&)
    {
        release ();
        return false;
    }

    timer = owned (Timer::create (this, 1));
    if (!timer)
    {
        release ();
        return false;
    }
    config = newConfig;
    for (uint32 index = 0; index < config.numBlocks; ++index)
        freeBlocks.push (memory.get () + index * stride);
    post (kQueueOpened, [this] (IAttributeList& attributes) {
        attributes.setInt (kBlockSizeKey, config.blockSize);
    });
    return true;
}

void Queue::close ()
{
    if (!memory)
        return;
    if (timer)
        timer->stop ();
    post (kQueueClosed, [] (IAttributeList&) {});
    release ();
}

void Queue::release ()
{
    if (timer)
        timer->stop ();
    timer = nullptr;
    lockedBlock = nullptr;
    freeBlocks.resize (0);
    sentBlocks.resize (0);
    discardedBlocks.resize (0);
    memory.reset ();
}

void* Queue::lockBlock ()
{
    if (lockedBlock)
        return nullptr;
    void* block = nullptr;
    if (discardedBlocks.pop (block) || freeBlocks.pop (block))
        lockedBlock = block;
    return lockedBlock;
}

bool Queue::freeBlock (bool send)
{
    if (!lockedBlock)
        return false;
    auto& ring = send ? sentBlocks : discardedBlocks;
    if (!ring.push (lockedBlock))
        return false;
    lockedBlock = nullptr;
    return true;
}

void Queue::onTimer (Timer* /*timer*/)
{
    void* block = nullptr;
    while (sentBlocks.pop (block))
    {
        post (kData, [this, block] (IAttributeList& attributes) {
            attributes.setBinary (kDataKey, block, config.blockSize);
        });
        freeBlocks.push (block);
    }
}

} // namespace DataExchangeMessages
} // namespace Vst
} // namespace Steinberg
