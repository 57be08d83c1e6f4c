/*
 * Declares an object that is at once a VST 3 edit controller, a data exchange receiver and a
 * window for the tests. The callbacks store counts and last values in plain fields, and the
 * IReceiverState getters return them unchanged. The fields have no lock, so callbacks and getters
 * have to run on the same thread.
 */
#pragma once

#include "probe/probe_interfaces.h"

#include "public.sdk/source/vst/utility/dataexchange.h"
#include "public.sdk/source/vst/vsteditcontroller.h"

namespace norvik::probe {

// The probe's edit controller: receives the processor's reports through data exchange
// (from the host or as messages) and keeps what it saw for the tests.
class ProbeController : public Steinberg::Vst::EditController,
                        public Steinberg::Vst::IDataExchangeReceiver,
                        public IReceiverState {
public:
    ProbeController();
    // Has the signature the factory expects of a creation function; context is not used.
    static Steinberg::FUnknown* create(void* context);

    Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
    Steinberg::tresult PLUGIN_API setComponentState(Steinberg::IBStream* state) override;
    Steinberg::tresult PLUGIN_API notify(Steinberg::Vst::IMessage* message) override;

    void PLUGIN_API queueOpened(Steinberg::Vst::DataExchangeUserContextID userContextID, Steinberg::uint32 blockSize,
                                Steinberg::TBool& dispatchOnBackgroundThread) override;
    void PLUGIN_API queueClosed(Steinberg::Vst::DataExchangeUserContextID userContextID) override;
    void PLUGIN_API onDataExchangeBlocksReceived(Steinberg::Vst::DataExchangeUserContextID userContextID,
                                                 Steinberg::uint32 numBlocks, Steinberg::Vst::DataExchangeBlock* blocks,
                                                 Steinberg::TBool onBackgroundThread) override;

    // The three counters only grow, so a test that needs to start from zero needs a new
    // controller.
    Steinberg::int32 PLUGIN_API queuesOpened() override { return opened; }
    Steinberg::int32 PLUGIN_API queuesClosed() override { return closed; }
    Steinberg::int32 PLUGIN_API blocksReceived() override { return received; }
    Steinberg::uint32 PLUGIN_API lastBlockSize() override { return blockSize; }
    Report PLUGIN_API lastReport() override { return report; }
    Steinberg::uint32 PLUGIN_API lastUserContext() override { return userContext; }
    double PLUGIN_API componentGain() override { return gain; }

    // The two extra interfaces must be listed for queryInterface to find them; without the second,
    // the tests could not obtain IReceiverState from the controller. Reference counting is
    // forwarded to EditController, so the object has one count whichever interface is used.
    OBJ_METHODS(ProbeController, Steinberg::Vst::EditController)
    DEFINE_INTERFACES
        DEF_INTERFACE(Steinberg::Vst::IDataExchangeReceiver)
        DEF_INTERFACE(IReceiverState)
    END_DEFINE_INTERFACES(Steinberg::Vst::EditController)
    REFCOUNT_METHODS(Steinberg::Vst::EditController)

private:
    // Built with a pointer to this object, on which it calls the receiver methods above when
    // blocks arrive as messages.
    Steinberg::Vst::DataExchangeReceiverHandler exchangeReceiver;
    Steinberg::int32 opened = 0;
    Steinberg::int32 closed = 0;
    Steinberg::int32 received = 0;
    Steinberg::uint32 blockSize = 0;
    Steinberg::uint32 userContext = 0;
    Report report{};
    // Lies outside the normalised range 0 to 1, so it shows that no state has been read yet.
    double gain = -1;
};

} // namespace norvik::probe
