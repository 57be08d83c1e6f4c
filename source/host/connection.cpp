#include "host/connection.h"

namespace norvikhost {

using namespace Steinberg;
using namespace Steinberg::Vst;

ConnectionProxy::ConnectionProxy(IConnectionPoint* source) : source(source) {}

ConnectionProxy::~ConnectionProxy() = default;

tresult PLUGIN_API ConnectionProxy::connect(IConnectionPoint* other) {
    if (!other || !source)
        return kInvalidArgument;
    if (destination)
        return kResultFalse;
    destination = other;
    const tresult result = source->connect(this);
    if (result != kResultTrue)
        destination = nullptr;
    return result;
}

tresult PLUGIN_API ConnectionProxy::disconnect(IConnectionPoint* other) {
    if (!other || other != destination)
        return kInvalidArgument;
    source->disconnect(this);
    destination = nullptr;
    return kResultTrue;
}

tresult PLUGIN_API ConnectionProxy::notify(IMessage* message) {
    if (!destination)
        return kResultFalse;
    ++forwardedCount;
    return destination->notify(message);
}

Connection::Connection(IConnectionPoint* first, IConnectionPoint* second)
    : first(first), second(second), firstProxy(owned(new ConnectionProxy(first))),
      secondProxy(owned(new ConnectionProxy(second))) {
    firstConnected = firstProxy->connect(second) == kResultTrue;
    secondConnected = secondProxy->connect(first) == kResultTrue;
}

Connection::~Connection() {
    disconnect();
}

void Connection::disconnect() {
    if (firstConnected)
        firstProxy->disconnect(second);
    if (secondConnected)
        secondProxy->disconnect(first);
    firstConnected = secondConnected = false;
}

} // namespace norvikhost
