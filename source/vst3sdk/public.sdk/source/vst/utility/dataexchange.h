// Sends blocks of data from an audio processor's real-time thread to its edit controller.
//
// DataExchangeHandler lives in the processor. When the host offers IDataExchangeHandler on
// its context, blocks travel through the host. Otherwise the handler falls back to messages:
// it allocates the blocks itself, the audio thread only moves block pointers through
// lock-free rings, and a timer on the thread that activated the processor turns each sent
// block into one "DataExchange" message to the connected controller.
//
// DataExchangeReceiverHandler lives in the controller and turns those messages back into
// IDataExchangeReceiver calls, so the controller sees one interface either way.
#pragma once

#include "public.sdk/source/vst/vstaudioeffect.h"
#include "pluginterfaces/vst/ivstdataexchange.h"
#include "pluginterfaces/vst/ivstmessage.h"

#include <functional>
#include <memory>

namespace Steinberg {
namespace Vst {

class DataExchangeHandler
{
public:
    struct Config
    {
        // Size of one block in bytes.
        uint32 blockSize;
        // Number of blocks in the queue.
        uint32 numBlocks;
        // Alignment of each block's memory (a power of two; 0 for the platform default).
        uint32 alignment {32};
        // Identifier handed to the receiver with every block.
        DataExchangeUserContextID userContextID {0};
    };
    // Asked on activation for the queue's configuration; false opens no queue.
    using ConfigCallback = std::function<bool (Config& config, const ProcessSetup& setup)>;

    DataExchangeHandler (IAudioProcessor* processor, ConfigCallback&& callback);
    DataExchangeHandler (IAudioProcessor* processor, const ConfigCallback& callback);
    ~DataExchangeHandler () noexcept;

    // From the processor's connect, with the host context it received in initialize.
    void onConnect (IConnectionPoint* other, FUnknown* hostContext);
    // From the processor's disconnect; closes an open queue.
    void onDisconnect (IConnectionPoint* other);
    // From setActive (true): opens the queue, or reopens it when the configuration changed.
    void onActivate (const Vst::ProcessSetup& setup, bool forceUseMessageHandling = false);
    // From setActive (false): closes the queue.
    void onDeactivate ();

    // Audio thread only; none of these allocate, lock or wait.
    //
    // The block being filled: the same block on every call until it is sent or discarded.
    // Its blockID is InvalidDataExchangeBlockID when no queue is open, the handler is
    // disabled, or every block is in use.
    DataExchangeBlock getCurrentOrNewBlock ();
    // Hands the current block to the receiver.
    bool sendCurrentBlock ();
    // Returns the current block unsent.
    bool discardCurrentBlock ();
    // While disabled, getCurrentOrNewBlock returns no block. Enabled at construction.
    void enable (bool state);
    bool isEnabled () const;

private:
    DataExchangeHandler (IAudioProcessor* processor);
    struct Impl;
    std::unique_ptr<Impl> impl;
};

class DataExchangeReceiverHandler
{
public:
    DataExchangeReceiverHandler (IDataExchangeReceiver* receiver);
    ~DataExchangeReceiverHandler () noexcept;

    // Call for every message the controller's notify receives. True when the message was
    // one of the data exchange messages and reached the receiver.
    bool onMessage (IMessage* msg);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

inline bool operator== (const DataExchangeBlock& lhs, const DataExchangeBlock& rhs)
{
    return lhs.data == rhs.data && lhs.size == rhs.size && lhs.blockID == rhs.blockID;
}

inline bool operator!= (const DataExchangeBlock& lhs, const DataExchangeBlock& rhs)
{
    return !(lhs == rhs);
}

} // namespace Vst
} // namespace Steinberg
