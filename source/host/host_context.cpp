/*
 * Presents the host to a plug-in as one object and forwards most calls to its members: data
 * exchange to `exchange`, event handlers and timers to `loop`, interface support queries to
 * `interfaceSupport`. Timers and data blocks advance only when the host calls pump or pumpUntil.
 * What a plug-in can discover is decided in queryInterface, not by the list of base classes.
 */
#include "host/host_context.h"

#include "host/text.h"

#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <thread>

namespace norvikhost {

using namespace Steinberg;
using namespace Steinberg::Vst;

// A new object starts with one reference; owned() adopts it, where a plain IPtr would add a second
// that nobody releases.
IPtr<HostContext> HostContext::create(const Options& options) {
    return owned(new HostContext(options));
}

HostContext::HostContext(const Options& options)
    : options(options), interfaceSupport(owned(new PlugInterfaceSupport)) {}

std::size_t HostContext::pump() {
    // Running the loop first means that blocks sent while its handlers run are still delivered in
    // this pass.
    loop.pump();
    return exchange.pump();
}

// Tests done() after each pass and before the deadline, so a zero timeout still gives one pass and
// one test, and a condition met in the last pass counts as success.
bool HostContext::pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        pump();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        // Yields the processor between passes instead of spinning.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

tresult PLUGIN_API HostContext::getName(String128 name) {
    if (!name)
        return kInvalidArgument;
    // 128 is the length of String128 in characters. As a parameter the array is only a pointer, so
    // sizeof could not supply it.
    utf16FromUtf8(options.name, name, 128);
    return kResultTrue;
}

tresult PLUGIN_API HostContext::createInstance(TUID cid, TUID iid, void** obj) {
    if (!obj)
        return kInvalidArgument;
    *obj = nullptr;
    if (!cid || !iid)
        return kInvalidArgument;
    // Class and interface must name the same type: asking for the IMessage class through
    // IAttributeList ends in kResultFalse.
    if (FUnknownPrivate::iidEqual(cid, IMessage::iid) && FUnknownPrivate::iidEqual(iid, IMessage::iid)) {
        *obj = static_cast<IMessage*>(new HostMessage);
        // The caller owns the new object's first reference. The cast before storing matters
        // because the caller reads the void pointer back as exactly that interface.
        return kResultTrue;
    }
    if (FUnknownPrivate::iidEqual(cid, IAttributeList::iid) && FUnknownPrivate::iidEqual(iid, IAttributeList::iid)) {
        *obj = static_cast<IAttributeList*>(new HostAttributeList);
        return kResultTrue;
    }
    return kResultFalse;
}

tresult PLUGIN_API HostContext::openQueue(IAudioProcessor* processor, uint32 blockSize, uint32 numBlocks,
                                          uint32 alignment, DataExchangeUserContextID userContextID,
                                          DataExchangeQueueID* outID) {
    return exchange.openQueue(processor, blockSize, numBlocks, alignment, userContextID, outID);
}

tresult PLUGIN_API HostContext::closeQueue(DataExchangeQueueID queueID) {
    return exchange.closeQueue(queueID);
}

tresult PLUGIN_API HostContext::lockBlock(DataExchangeQueueID queueID, DataExchangeBlock* block) {
    return exchange.lockBlock(queueID, block);
}

tresult PLUGIN_API HostContext::freeBlock(DataExchangeQueueID queueID, DataExchangeBlockID blockID,
                                          TBool sendToController) {
    return exchange.freeBlock(queueID, blockID, sendToController);
}

#if !defined(_WIN32)
tresult PLUGIN_API HostContext::registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) {
    return loop.registerEventHandler(handler, fd);
}

tresult PLUGIN_API HostContext::unregisterEventHandler(Linux::IEventHandler* handler) {
    return loop.unregisterEventHandler(handler);
}

tresult PLUGIN_API HostContext::registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds) {
    return loop.registerTimer(handler, milliseconds);
}

tresult PLUGIN_API HostContext::unregisterTimer(Linux::ITimerHandler* handler) {
    return loop.unregisterTimer(handler);
}
#endif

// QUERY_INTERFACE adds a reference and returns from this function on a match, so the tests run in
// order and the lines below see only unmatched IDs.
tresult PLUGIN_API HostContext::queryInterface(const TUID iid, void** obj) {
    if (!obj)
        return kInvalidArgument;
    QUERY_INTERFACE(iid, obj, IHostApplication::iid, IHostApplication)
#if !defined(_WIN32)
    QUERY_INTERFACE(iid, obj, Linux::IRunLoop::iid, Linux::IRunLoop)
#endif
    if (options.dataExchange) {
        // The class implements this interface in either case; skipping the test is what hides it
        // from plug-ins.
        QUERY_INTERFACE(iid, obj, IDataExchangeHandler::iid, IDataExchangeHandler)
    }
    // This is a separate object with its own reference count, so it answers the query and counts
    // the reference itself.
    if (FUnknownPrivate::iidEqual(iid, IPlugInterfaceSupport::iid))
        return interfaceSupport->queryInterface(iid, obj);
    return FObject::queryInterface(iid, obj);
}

} // namespace norvikhost
