/*
 * Checks the host object that plug-ins query for services: its UTF-16 name, the objects it creates
 * on request, and the interfaces it answers for under given options. The interface checks go
 * through query, which turns a queryInterface result into a smart pointer, so a refused interface
 * reads as false.
 */
#include "host/host_context.h"

#include "host/text.h"

#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/ivstpluginterfacesupport.h"

#include <gtest/gtest.h>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using norvikhost::HostContext;

// queryInterface returns a pointer that already carries a reference, so owned takes it over
// without adding another.
template <typename I>
IPtr<I> query(HostContext& host) {
    void* object = nullptr;
    if (host.queryInterface(I::iid, &object) != kResultOk)
        return {};
    return owned(static_cast<I*>(object));
}

TEST(HostContext, NamesItselfAndCreatesMessages) {
    HostContext::Options options;
    // The escapes are the UTF-8 form of U+2013: three bytes that become one UTF-16 unit, so a
    // byte-by-byte copy would fail the comparison below.
    options.name = "Renderer \xE2\x80\x93 test";
    IPtr<HostContext> host = HostContext::create(options);
    String128 name{};
    ASSERT_EQ(host->getName(name), kResultTrue);
    EXPECT_EQ(norvikhost::utf8FromUtf16(name, 128), options.name);

    TUID messageIid;
    IMessage::iid.toTUID(messageIid);
    void* object = nullptr;
    ASSERT_EQ(host->createInstance(messageIid, messageIid, &object), kResultTrue);
    IPtr<IMessage> message = owned(static_cast<IMessage*>(object));
    message->setMessageID("Ping");
    EXPECT_STREQ(message->getMessageID(), "Ping");
    ASSERT_NE(message->getAttributes(), nullptr);

    TUID listIid;
    IAttributeList::iid.toTUID(listIid);
    ASSERT_EQ(host->createInstance(listIid, listIid, &object), kResultTrue);
    // No smart pointer takes this object, so its reference is released by hand.
    static_cast<IAttributeList*>(object)->release();

    TUID other;
    IHostApplication::iid.toTUID(other);
    // object still holds the address of the released list, so the null check below proves that a
    // refusal clears the output.
    EXPECT_EQ(host->createInstance(other, other, &object), kResultFalse);
    EXPECT_EQ(object, nullptr);
}

TEST(HostContext, OffersTheDataExchangeServiceUnlessSwitchedOff) {
    IPtr<HostContext> with = HostContext::create();
    EXPECT_TRUE(query<IDataExchangeHandler>(*with));
    EXPECT_TRUE(query<IHostApplication>(*with));
    EXPECT_TRUE(query<IPlugInterfaceSupport>(*with));
#if !defined(_WIN32)
    EXPECT_TRUE(query<Linux::IRunLoop>(*with));
#endif

    HostContext::Options options;
    options.dataExchange = false;
    IPtr<HostContext> without = HostContext::create(options);
    EXPECT_FALSE(query<IDataExchangeHandler>(*without));
    EXPECT_TRUE(query<IHostApplication>(*without));
}

} // namespace
