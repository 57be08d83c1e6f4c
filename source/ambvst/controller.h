#pragma once

#include "ambvst/snapshot.h"
#include "ambvst/telemetry_source.h"
#include "norvik/dsp/telemetry_mailbox.h"

#include "pluginterfaces/vst/ivstdataexchange.h"
#include "public.sdk/source/vst/utility/dataexchange.h"
#include "public.sdk/source/vst/vsteditcontroller.h"

namespace ambvst {

// The plug-in's edit controller. It publishes the 73 host parameters, mirrors the processor
// state into them, keeps the two A/B snapshots with their own stream, and receives the
// processor's metering records over data exchange (from the host's service, or as messages
// through notify) into a mailbox that the editor and the telemetry export read.
//
// Every call comes on the host's user-interface thread, the data exchange callbacks too
// (queueOpened asks for that); only readTelemetry may come from any thread.
class Controller : public Steinberg::Vst::EditController,
                   public Steinberg::Vst::IDataExchangeReceiver,
                   public ITelemetrySource {
public:
    Controller();
    ~Controller() override;

    // Factory entry: a new controller seen as IEditController, holding one reference.
    static Steinberg::FUnknown* create(void* context);

    Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
    Steinberg::tresult PLUGIN_API notify(Steinberg::Vst::IMessage* message) override;
    // Processor state into the parameters; the snapshots stay as they are.
    Steinberg::tresult PLUGIN_API setComponentState(Steinberg::IBStream* state) override;
    // The controller's own stream: the two snapshots and the current slot.
    Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream* state) override;
    Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream* state) override;
    // A value that is not finite is refused (kInvalidArgument) and changes nothing.
    Steinberg::tresult PLUGIN_API setParamNormalized(Steinberg::Vst::ParamID tag,
                                                     Steinberg::Vst::ParamValue value) override;
    Steinberg::IPlugView* PLUGIN_API createView(Steinberg::FIDString name) override;
    // Informs the host as the SDK does; an edit of a parameter that hosts do not automate
    // also goes to the processor as a message (storedSettingMessage), so that it persists
    // with the processor state whether or not the host passes it on.
    Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID tag,
                                              Steinberg::Vst::ParamValue valueNormalized) override;

    void PLUGIN_API queueOpened(Steinberg::Vst::DataExchangeUserContextID userContextID, Steinberg::uint32 blockSize,
                                Steinberg::TBool& dispatchOnBackgroundThread) override;
    void PLUGIN_API queueClosed(Steinberg::Vst::DataExchangeUserContextID userContextID) override;
    void PLUGIN_API onDataExchangeBlocksReceived(Steinberg::Vst::DataExchangeUserContextID userContextID,
                                                 Steinberg::uint32 numBlocks, Steinberg::Vst::DataExchangeBlock* blocks,
                                                 Steinberg::TBool onBackgroundThread) override;

    Steinberg::TBool PLUGIN_API readTelemetry(norvik::Telemetry* out) override;

    // For the editor.
    //
    // The live settings in snapshot order.
    Snapshot currentSnapshot() const;
    // One complete edit as a user gesture makes it: begin, set, perform, end. The value is
    // clamped to 0..1; a value that is not finite or an unknown ID sends nothing
    // (kInvalidArgument).
    Steinberg::tresult edit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value);
    // Leaves the current slot holding the live settings, then makes slot A (which = 0),
    // B (which > 0) or the other one (which < 0) current and sends all of its values to the
    // host as one group edit.
    void changeSnapshot(int which);
    // Both slots become the live settings.
    void copySnapshot();
    // 0 for A, 1 for B.
    Steinberg::int32 snapshotSlot() const { return currentSlot; }
    const Snapshot& snapshot(int slot) const { return snapshots[slot != 0 ? 1 : 0]; }
    const norvik::TelemetryMailbox& telemetry() const { return mailbox; }

    OBJ_METHODS(Controller, Steinberg::Vst::EditController)
    DEFINE_INTERFACES
        DEF_INTERFACE(Steinberg::Vst::IDataExchangeReceiver)
        DEF_INTERFACE(ITelemetrySource)
    END_DEFINE_INTERFACES(Steinberg::Vst::EditController)
    REFCOUNT_METHODS(Steinberg::Vst::EditController)

private:
    void registerParameters();

    SnapshotSlots snapshots{};
    Steinberg::Vst::DataExchangeReceiverHandler dataExchangeReceiver;
    norvik::TelemetryMailbox mailbox;
    Steinberg::int32 currentSlot = 0;
};

} // namespace ambvst
