#include "host/connection.h"

#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using norvikhost::Connection;
using norvikhost::ConnectionProxy;

// A connection point that remembers its peer, sends through it and keeps what it receives.
class Endpoint : public IConnectionPoint {
public:
    IConnectionPoint* peer = nullptr;
    std::vector<std::string> received;
    tresult answer = kResultTrue;

    tresult PLUGIN_API connect(IConnectionPoint* other) override {
        if (answer == kResultTrue)
            peer = other;
        return answer;
    }
    tresult PLUGIN_API disconnect(IConnectionPoint* other) override {
        if (other != peer)
            return kInvalidArgument;
        peer = nullptr;
        return kResultTrue;
    }
    tresult PLUGIN_API notify(IMessage* message) override {
        received.emplace_back(message->getMessageID());
        return kResultTrue;
    }
    tresult send(const char* id) {
        IPtr<IMessage> message = owned(static_cast<IMessage*>(new HostMessage));
        message->setMessageID(id);
        return peer ? peer->notify(message) : kResultFalse;
    }

    tresult PLUGIN_API queryInterface(const TUID, void** obj) override {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

TEST(Connection, CarriesMessagesBothWaysUntilDestroyed) {
    Endpoint processor;
    Endpoint controller;
    {
        Connection connection(&processor, &controller);
        ASSERT_TRUE(connection.connected());
        EXPECT_EQ(processor.send("toController"), kResultTrue);
        EXPECT_EQ(controller.send("toProcessor"), kResultTrue);
        EXPECT_EQ(controller.received, std::vector<std::string>{"toController"});
        EXPECT_EQ(processor.received, std::vector<std::string>{"toProcessor"});
        EXPECT_EQ(connection.fromFirst().forwarded(), 1u);
        EXPECT_EQ(connection.fromSecond().forwarded(), 1u);
    }
    EXPECT_EQ(processor.peer, nullptr);
    EXPECT_EQ(controller.peer, nullptr);
}

TEST(Connection, ReportsAPeerThatRefused) {
    Endpoint processor;
    Endpoint controller;
    controller.answer = kResultFalse;
    Connection connection(&processor, &controller);
    EXPECT_FALSE(connection.connected());
    EXPECT_EQ(controller.peer, nullptr);
}

TEST(ConnectionProxy, ConnectsOnceAndOnlyUndoesItsOwnConnection) {
    Endpoint source;
    Endpoint destination;
    Endpoint other;
    IPtr<ConnectionProxy> proxy = owned(new ConnectionProxy(&source));
    IPtr<IMessage> message = owned(static_cast<IMessage*>(new HostMessage));
    message->setMessageID("early");
    EXPECT_EQ(proxy->notify(message), kResultFalse) << "nothing to forward to yet";
    EXPECT_EQ(proxy->connect(nullptr), kInvalidArgument);

    ASSERT_EQ(proxy->connect(&destination), kResultTrue);
    EXPECT_EQ(source.peer, proxy.get());
    EXPECT_EQ(proxy->connect(&other), kResultFalse);
    EXPECT_EQ(proxy->disconnect(&other), kInvalidArgument);
    EXPECT_EQ(proxy->disconnect(&destination), kResultTrue);
    EXPECT_EQ(source.peer, nullptr);
    EXPECT_EQ(proxy->notify(message), kResultFalse);
    EXPECT_TRUE(destination.received.empty());
}

} // namespace
