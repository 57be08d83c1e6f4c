/*
 * Plays the host side of data exchange, so that a test can see which queues and blocks a processor
 * asks for. Opening, closing and freeing are recorded in vectors, while locking hands out one
 * shared memory area under a fresh block ID each time. Clearing blocksAvailable makes locking
 * fail. Creating objects and reporting a name are passed on to a real HostApplication. Tests hand
 * context() to the code under test, which finds the service through queryInterface.
 */
#pragma once

#include "pluginterfaces/vst/ivstdataexchange.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <array>
#include <utility>
#include <vector>

namespace norvik::testing {

// A host context whose data exchange service records every call. It also creates messages
// (IHostApplication), so the message fallback could work with it too. Lives on the stack.
class FakeExchangeHost : public Steinberg::Vst::IDataExchangeHandler, public Steinberg::Vst::IHostApplication {
public:
    struct Opened {
        Steinberg::Vst::IAudioProcessor* processor;
        Steinberg::uint32 blockSize;
        Steinberg::uint32 numBlocks;
        Steinberg::uint32 alignment;
        Steinberg::Vst::DataExchangeUserContextID userContextID;
    };

    // Returned for every opened queue. The calls that take a queue ID do not check it; only
    // closeQueue records it.
    static constexpr Steinberg::Vst::DataExchangeQueueID queueID = 7;

    // Room reserved so that recording a freed block does not allocate on the audio thread.
    FakeExchangeHost() { freed.reserve(64); }

    std::vector<Opened> opened;
    std::vector<Steinberg::Vst::DataExchangeQueueID> closed;
    // Block ID and whether the block was to be sent on; false means it was given back without
    // sending. More than 64 entries would outgrow the reserved room and allocate.
    std::vector<std::pair<Steinberg::Vst::DataExchangeBlockID, bool>> freed;
    int lockCalls = 0;
    bool blocksAvailable = true;
    std::array<unsigned char, 64> memory{};

    Steinberg::tresult PLUGIN_API openQueue(Steinberg::Vst::IAudioProcessor* processor, Steinberg::uint32 blockSize,
                                            Steinberg::uint32 numBlocks, Steinberg::uint32 alignment,
                                            Steinberg::Vst::DataExchangeUserContextID userContextID,
                                            Steinberg::Vst::DataExchangeQueueID* outID) override {
        opened.push_back({processor, blockSize, numBlocks, alignment, userContextID});
        *outID = queueID;
        return Steinberg::kResultTrue;
    }
    Steinberg::tresult PLUGIN_API closeQueue(Steinberg::Vst::DataExchangeQueueID id) override {
        closed.push_back(id);
        return Steinberg::kResultTrue;
    }
    Steinberg::tresult PLUGIN_API lockBlock(Steinberg::Vst::DataExchangeQueueID,
                                            Steinberg::Vst::DataExchangeBlock* block) override {
        // Counted before the availability check, so refused attempts are included.
        ++lockCalls;
        if (!blocksAvailable)
            return Steinberg::kOutOfMemory;
        *block = {memory.data(), static_cast<Steinberg::uint32>(memory.size()), nextBlock++};
        // Every lock yields the same 64 bytes, so a later block overwrites an earlier one. Only
        // the IDs differ: 100, then 101 and so on.
        return Steinberg::kResultTrue;
    }
    Steinberg::tresult PLUGIN_API freeBlock(Steinberg::Vst::DataExchangeQueueID,
                                            Steinberg::Vst::DataExchangeBlockID blockID,
                                            Steinberg::TBool sendToController) override {
        freed.emplace_back(blockID, sendToController != 0);
        return Steinberg::kResultTrue;
    }

    Steinberg::tresult PLUGIN_API getName(Steinberg::Vst::String128 name) override {
        return application.getName(name);
    }
    Steinberg::tresult PLUGIN_API createInstance(Steinberg::TUID cid, Steinberg::TUID iid, void** obj) override {
        return application.createInstance(cid, iid, obj);
    }

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override {
        // Each macro returns from the function on a match. FUnknown is answered through
        // IDataExchangeHandler because both bases derive from it, and one must be chosen so that
        // the identity pointer stays the same.
        QUERY_INTERFACE(iid, obj, Steinberg::FUnknown::iid, Steinberg::Vst::IDataExchangeHandler)
        QUERY_INTERFACE(iid, obj, Steinberg::Vst::IDataExchangeHandler::iid, Steinberg::Vst::IDataExchangeHandler)
        QUERY_INTERFACE(iid, obj, Steinberg::Vst::IHostApplication::iid, Steinberg::Vst::IHostApplication)
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    // A fixed count keeps release() from ever deleting an object that lives on the stack.
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    // Converting straight to FUnknown would be ambiguous with two interface bases, so this takes
    // the same path as queryInterface.
    Steinberg::FUnknown* context() { return static_cast<Steinberg::Vst::IDataExchangeHandler*>(this); }

private:
    Steinberg::Vst::HostApplication application;
    Steinberg::Vst::DataExchangeBlockID nextBlock = 100;
};

} // namespace norvik::testing
