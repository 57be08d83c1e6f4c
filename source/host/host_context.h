#pragma once

#include "host/data_exchange_service.h"
#include "host/run_loop.h"

#include "base/source/fobject.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstdataexchange.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "public.sdk/source/vst/hosting/pluginterfacesupport.h"

#include <chrono>
#include <functional>
#include <string>

namespace norvikhost {

// The host context handed to plug-in objects' initialize and to the factory:
// IHostApplication (name, message and attribute list creation), IPlugInterfaceSupport,
// the data exchange service (IDataExchangeHandler, unless switched off) and, on Linux, the
// run loop (Linux::IRunLoop) that carries the module's timers.
//
// Reference counted; create it with HostContext::create. pump() is the host's main-thread
// loop: window messages or run-loop timers first, then data exchange deliveries.
class HostContext : public Steinberg::FObject,
                    public Steinberg::Vst::IHostApplication,
#if !defined(_WIN32)
                    public Steinberg::Linux::IRunLoop,
#endif
                    public Steinberg::Vst::IDataExchangeHandler {
public:
    struct Options {
        std::string name = "Norvik Host";
        // Without it plug-ins find no IDataExchangeHandler and fall back to messages.
        bool dataExchange = true;
    };

    static Steinberg::IPtr<HostContext> create(const Options& options);
    static Steinberg::IPtr<HostContext> create() { return create(Options{}); }

    DataExchangeService& dataExchange() { return exchange; }
    RunLoop& runLoop() { return loop; }

    // One pass of the main-thread loop; returns the number of data blocks delivered.
    std::size_t pump();
    // Pumps (sleeping briefly between passes) until done() holds or timeout passes;
    // returns done().
    bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

    //--- IHostApplication
    Steinberg::tresult PLUGIN_API getName(Steinberg::Vst::String128 name) override;
    // Creates IMessage and IAttributeList objects.
    Steinberg::tresult PLUGIN_API createInstance(Steinberg::TUID cid, Steinberg::TUID iid, void** obj) override;

    //--- IDataExchangeHandler (see DataExchangeService)
    Steinberg::tresult PLUGIN_API openQueue(Steinberg::Vst::IAudioProcessor* processor, Steinberg::uint32 blockSize,
                                            Steinberg::uint32 numBlocks, Steinberg::uint32 alignment,
                                            Steinberg::Vst::DataExchangeUserContextID userContextID,
                                            Steinberg::Vst::DataExchangeQueueID* outID) override;
    Steinberg::tresult PLUGIN_API closeQueue(Steinberg::Vst::DataExchangeQueueID queueID) override;
    Steinberg::tresult PLUGIN_API lockBlock(Steinberg::Vst::DataExchangeQueueID queueID,
                                            Steinberg::Vst::DataExchangeBlock* block) override;
    Steinberg::tresult PLUGIN_API freeBlock(Steinberg::Vst::DataExchangeQueueID queueID,
                                            Steinberg::Vst::DataExchangeBlockID blockID,
                                            Steinberg::TBool sendToController) override;

#if !defined(_WIN32)
    //--- Linux::IRunLoop (see RunLoop)
    Steinberg::tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler* handler,
                                                       Steinberg::Linux::FileDescriptor fd) override;
    Steinberg::tresult PLUGIN_API unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override;
    Steinberg::tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                                Steinberg::Linux::TimerInterval milliseconds) override;
    Steinberg::tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override;
#endif

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    REFCOUNT_METHODS(Steinberg::FObject)

private:
    explicit HostContext(const Options& options);

    Options options;
    DataExchangeService exchange;
    RunLoop loop;
    Steinberg::IPtr<Steinberg::Vst::PlugInterfaceSupport> interfaceSupport;
};

} // namespace norvikhost
