// Data exchange interfaces: a real-time safe path for blocks of data from an audio
// processor to its edit controller, carried by the host.
//
// Written for SDK versions that predate these interfaces; declarations, identifiers and
// vtable order match the public interface definition, so binaries built against either
// interoperate.
#pragma once

#include "pluginterfaces/base/funknown.h"

#include "pluginterfaces/base/falignpush.h"

namespace Steinberg {
namespace Vst {

class IAudioProcessor;

typedef uint32 DataExchangeQueueID;
typedef uint32 DataExchangeBlockID;
typedef uint32 DataExchangeUserContextID;

static SMTG_CONSTEXPR DataExchangeQueueID InvalidDataExchangeQueueID = kMaxInt32;
static SMTG_CONSTEXPR DataExchangeBlockID InvalidDataExchangeBlockID = kMaxInt32;

// One block of a queue: its memory, its size in bytes and the identifier the host gave it.
struct DataExchangeBlock
{
    void* data;
    uint32 size;
    DataExchangeBlockID blockID;
};

// Implemented by the host and found on the host context. Queues are opened and closed on the
// main thread while the processor is inactive but connected; blocks are locked and freed only
// inside IAudioProcessor::process.
class IDataExchangeHandler : public FUnknown
{
public:
    // Opens a queue of numBlocks blocks of blockSize bytes (alignment 0: platform default).
    // Returns kResultTrue and the queue's identifier in outID.
    virtual tresult PLUGIN_API openQueue (IAudioProcessor* processor, uint32 blockSize,
                                          uint32 numBlocks, uint32 alignment,
                                          DataExchangeUserContextID userContextID,
                                          DataExchangeQueueID* outID) = 0;
    // Closes a queue and frees its memory; blocks still locked become invalid.
    virtual tresult PLUGIN_API closeQueue (DataExchangeQueueID queueID) = 0;
    // Locks a free block: kResultTrue, or kOutOfMemory when every block is in use.
    virtual tresult PLUGIN_API lockBlock (DataExchangeQueueID queueId, DataExchangeBlock* block) = 0;
    // Returns a locked block, sending its contents to the edit controller or discarding them.
    virtual tresult PLUGIN_API freeBlock (DataExchangeQueueID queueId, DataExchangeBlockID blockID,
                                          TBool sendToController) = 0;

    static const FUID iid;
};

DECLARE_CLASS_IID (IDataExchangeHandler, 0x36D551BD, 0x6FF54F08, 0xB48E830D, 0x8BD5A03B)

// Implemented by the edit controller that receives the blocks.
class IDataExchangeReceiver : public FUnknown
{
public:
    // A queue was opened (main thread). Setting dispatchOnBackgroundThread asks the host to
    // deliver blocks on a background thread instead of the main thread.
    virtual void PLUGIN_API queueOpened (DataExchangeUserContextID userContextID, uint32 blockSize,
                                         TBool& dispatchOnBackgroundThread) = 0;
    // A queue was closed (main thread).
    virtual void PLUGIN_API queueClosed (DataExchangeUserContextID userContextID) = 0;
    // Blocks arrived; their data is valid only during this call.
    virtual void PLUGIN_API onDataExchangeBlocksReceived (DataExchangeUserContextID userContextID,
                                                          uint32 numBlocks,
                                                          DataExchangeBlock* blocks,
                                                          TBool onBackgroundThread) = 0;

    static const FUID iid;
};

DECLARE_CLASS_IID (IDataExchangeReceiver, 0x45A759DC, 0x84FA4907, 0xABCB6175, 0x2FC786B6)

} // namespace Vst
} // namespace Steinberg

#include "pluginterfaces/base/falignpop.h"
