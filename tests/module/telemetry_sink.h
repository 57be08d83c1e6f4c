#pragma once

#include "norvik/dsp/telemetry.h"

#include "base/source/fobject.h"
#include "pluginterfaces/vst/ivstdataexchange.h"
#include "pluginterfaces/vst/ivstmessage.h"

#include <vector>

namespace moduletest {

// Stands in for the edit controller on the receiving end of the host's data exchange
// service: keeps every queue event and every telemetry record it is given.
class TelemetrySink : public Steinberg::FObject, public Steinberg::Vst::IDataExchangeReceiver {
public:
    struct Opened {
        Steinberg::Vst::DataExchangeUserContextID context;
        Steinberg::uint32 blockSize;
    };

    std::vector<Opened> opened;
    int closed = 0;
    std::vector<Steinberg::Vst::DataExchangeUserContextID> contexts;  // of every block
    std::vector<Steinberg::uint32> sizes;                              // of every block
    std::vector<norvik::Telemetry> records;

    void PLUGIN_API queueOpened(Steinberg::Vst::DataExchangeUserContextID userContextID, Steinberg::uint32 blockSize,
                                Steinberg::TBool& dispatchOnBackgroundThread) override;
    void PLUGIN_API queueClosed(Steinberg::Vst::DataExchangeUserContextID userContextID) override;
    void PLUGIN_API onDataExchangeBlocksReceived(Steinberg::Vst::DataExchangeUserContextID userContextID,
                                                 Steinberg::uint32 numBlocks, Steinberg::Vst::DataExchangeBlock* blocks,
                                                 Steinberg::TBool onBackgroundThread) override;

    OBJ_METHODS(TelemetrySink, Steinberg::FObject)
    DEFINE_INTERFACES
        DEF_INTERFACE(Steinberg::Vst::IDataExchangeReceiver)
    END_DEFINE_INTERFACES(Steinberg::FObject)
    REFCOUNT_METHODS(Steinberg::FObject)
};

// A connection point that takes every connection and message and does nothing else: the
// processor's peer where no controller is needed.
class QuietPeer : public Steinberg::FObject, public Steinberg::Vst::IConnectionPoint {
public:
    int messages = 0;

    Steinberg::tresult PLUGIN_API connect(Steinberg::Vst::IConnectionPoint*) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API disconnect(Steinberg::Vst::IConnectionPoint*) override {
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API notify(Steinberg::Vst::IMessage*) override {
        ++messages;
        return Steinberg::kResultOk;
    }

    OBJ_METHODS(QuietPeer, Steinberg::FObject)
    DEFINE_INTERFACES
        DEF_INTERFACE(Steinberg::Vst::IConnectionPoint)
    END_DEFINE_INTERFACES(Steinberg::FObject)
    REFCOUNT_METHODS(Steinberg::FObject)
};

} // namespace moduletest
