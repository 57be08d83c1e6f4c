#pragma once

#include "base/source/fobject.h"
#include "pluginterfaces/base/smartpointer.h"
#include "pluginterfaces/vst/ivstmessage.h"

namespace norvikhost {

// Stands between two connection points the way hosts connect a processor and its
// controller: the source is connected to the proxy, and the proxy forwards whatever the
// source sends to the destination. Reference counted (FObject).
class ConnectionProxy : public Steinberg::FObject, public Steinberg::Vst::IConnectionPoint {
public:
    explicit ConnectionProxy(Steinberg::Vst::IConnectionPoint* source);
    ~ConnectionProxy() override;

    // Connects the source to this proxy and this proxy to other. kResultFalse when already
    // connected, kInvalidArgument without other; the source's refusal is passed on.
    Steinberg::tresult PLUGIN_API connect(Steinberg::Vst::IConnectionPoint* other) override;
    // Undoes connect(other); kInvalidArgument for any other point.
    Steinberg::tresult PLUGIN_API disconnect(Steinberg::Vst::IConnectionPoint* other) override;
    // Forwards the message to the destination; kResultFalse while not connected.
    Steinberg::tresult PLUGIN_API notify(Steinberg::Vst::IMessage* message) override;

    // Number of messages forwarded so far.
    Steinberg::uint32 forwarded() const { return forwardedCount; }

    OBJ_METHODS(ConnectionProxy, Steinberg::FObject)
    DEFINE_INTERFACES
        DEF_INTERFACE(Steinberg::Vst::IConnectionPoint)
    END_DEFINE_INTERFACES(Steinberg::FObject)
    REFCOUNT_METHODS(Steinberg::FObject)

private:
    Steinberg::IPtr<Steinberg::Vst::IConnectionPoint> source;
    Steinberg::IPtr<Steinberg::Vst::IConnectionPoint> destination;
    Steinberg::uint32 forwardedCount = 0;
};

// Two connection points joined both ways through two proxies for as long as this object
// lives; destruction disconnects them.
class Connection {
public:
    Connection(Steinberg::Vst::IConnectionPoint* first, Steinberg::Vst::IConnectionPoint* second);
    ~Connection();

    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // True when both directions were accepted.
    bool connected() const { return firstConnected && secondConnected; }
    void disconnect();

    // The proxy carrying messages from first to second, and the one the other way.
    ConnectionProxy& fromFirst() { return *firstProxy; }
    ConnectionProxy& fromSecond() { return *secondProxy; }

private:
    Steinberg::IPtr<Steinberg::Vst::IConnectionPoint> first;
    Steinberg::IPtr<Steinberg::Vst::IConnectionPoint> second;
    Steinberg::IPtr<ConnectionProxy> firstProxy;
    Steinberg::IPtr<ConnectionProxy> secondProxy;
    bool firstConnected = false;
    bool secondConnected = false;
};

} // namespace norvikhost
