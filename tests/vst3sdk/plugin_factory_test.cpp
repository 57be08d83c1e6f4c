/*
 * Checks the plug-in factory from registration to destruction. The fixture registers three
 * classes, one in each record form, and the tests read them back, create instances and provoke
 * failures. Two of the classes build a CountedEffect that reports to the fixture's counters, which
 * shows whether references are passed on and dropped correctly. The last part covers the host
 * context, which on Linux supplies the run loop that timers depend on.
 */
#include "public.sdk/source/main/pluginfactory.h"

#include "base/source/timer.h"
#include "public.sdk/source/vst/vstaudioeffect.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

const FUID effectId(0x11111111, 0x22222222, 0x33333333, 0x44444444);
const FUID wideId(0x55555555, 0x66666666, 0x77777777, 0x88888888);
const FUID plainId(0x99999999, 0xAAAAAAAA, 0xBBBBBBBB, 0xCCCCCCCC);

// Shared by all instances of a test through the context pointer given at registration. It must
// outlive them, since the destructor writes to it too.
struct Creations {
    int created = 0;
    int destroyed = 0;
};

class CountedEffect : public AudioEffect {
public:
    // Inside the body counts means the parameter, which hides the member of the same name; both
    // point to the same counters.
    explicit CountedEffect(Creations* counts) : counts(counts) { ++counts->created; }
    ~CountedEffect() override { ++counts->destroyed; }

    static FUnknown* create(void* context) {
        // The effect reaches FUnknown through several interfaces, so the cast names one of them to
        // make the conversion unambiguous. The new object starts with one reference, which passes
        // to the factory.
        return static_cast<IAudioProcessor*>(new CountedEffect(static_cast<Creations*>(context)));
    }

private:
    Creations* counts;
};

// A creator that fails, for checking that a null result becomes an error code and not a success
// with no object.
FUnknown* createNothing(void*) { return nullptr; }

PClassInfo2 effectInfo() {
    TUID cid;
    effectId.toTUID(cid);
    return PClassInfo2(cid, PClassInfo::kManyInstances, kVstAudioEffectClass, "Counted", 0, "Fx|Dynamics",
                       nullptr, "2.5.0", "VST 3.8.1");
}

PClassInfoW wideInfo() {
    TUID cid;
    wideId.toTUID(cid);
    // The SDK's char16 need not be the same type as char16_t, so the literals are cast. Both are
    // 16-bit units.
    return PClassInfoW(cid, 1, "Service", reinterpret_cast<const char16*>(u"Wide \u00e9"), 0, "",
                       reinterpret_cast<const char16*>(u"Maker"), reinterpret_cast<const char16*>(u"3.0"),
                       reinterpret_cast<const char16*>(u"VST 3.8.1"));
}

PClassInfo plainInfo() {
    TUID cid;
    plainId.toTUID(cid);
    // This oldest form carries only ID, cardinality, category and name, so the other fields have
    // nothing to be filled from when read in a newer form.
    return PClassInfo(cid, 1, "Service", "Plain");
}

class PluginFactoryTest : public ::testing::Test {
protected:
    // The factory starts with one reference, which the fixture holds until its destructor.
    PluginFactoryTest() : factory(new CPluginFactory(PFactoryInfo("Brasquel", "", "", PFactoryInfo::kUnicode))) {
        info2 = effectInfo();
        infoW = wideInfo();
        info1 = plainInfo();
        // The order of these calls sets the indexes used below: 0 for the 8-bit record, 1 for
        // UTF-16 and 2 for the first form. The last has no context because its creator ignores it.
        factory->registerClass(&info2, &CountedEffect::create, &counts);
        factory->registerClass(&infoW, &CountedEffect::create, &counts);
        factory->registerClass(&info1, &createNothing);
    }
    // A test that releases the factory itself sets the pointer to null, which prevents a second
    // release here.
    ~PluginFactoryTest() override {
        if (factory)
            factory->release();
    }

    // createInstance takes raw ID bytes, so both IDs are converted first. object is passed on
    // untouched, and a test can preset it to see what a failure writes.
    tresult create(const FUID& cid, const FUID& iid, void** object) {
        TUID c;
        TUID i;
        cid.toTUID(c);
        iid.toTUID(i);
        return factory->createInstance(c, i, object);
    }

    Creations counts;
    PClassInfo2 info2;
    PClassInfoW infoW;
    PClassInfo info1;
    CPluginFactory* factory;
};

TEST_F(PluginFactoryTest, ReportsFactoryInformation) {
    PFactoryInfo info;
    ASSERT_EQ(factory->getFactoryInfo(&info), kResultOk);
    EXPECT_STREQ(info.vendor, "Brasquel");
    EXPECT_EQ(info.flags, PFactoryInfo::kUnicode);
    EXPECT_EQ(factory->getFactoryInfo(nullptr), kInvalidArgument);
}

TEST_F(PluginFactoryTest, ReportsClassesInRegistrationOrderInEachForm) {
    ASSERT_EQ(factory->countClasses(), 3);

    PClassInfo2 info{};
    ASSERT_EQ(factory->getClassInfo2(0, &info), kResultOk);
    EXPECT_TRUE(effectId == FUID::fromTUID(info.cid));
    EXPECT_STREQ(info.category, kVstAudioEffectClass);
    EXPECT_STREQ(info.name, "Counted");
    EXPECT_STREQ(info.subCategories, "Fx|Dynamics");
    EXPECT_STREQ(info.version, "2.5.0");
    EXPECT_STREQ(info.sdkVersion, "VST 3.8.1");
    EXPECT_EQ(info.cardinality, PClassInfo::kManyInstances);

    // A class registered in UTF-16 has no 8-bit form.
    std::memset(static_cast<void*>(&info), 0x55, sizeof(info));
    EXPECT_EQ(factory->getClassInfo2(1, &info), kResultFalse);
    // The record was filled with 0x55 beforehand, so a zero here proves that the failing call
    // cleared the name.
    EXPECT_EQ(info.name[0], 0);
    PClassInfo plain{};
    EXPECT_EQ(factory->getClassInfo(1, &plain), kResultFalse);

    // Every class has a UTF-16 form, converted from 8-bit where it was registered so.
    PClassInfoW wide{};
    ASSERT_EQ(factory->getClassInfoUnicode(0, &wide), kResultOk);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(wide.version)), u"2.5.0");
    ASSERT_EQ(factory->getClassInfoUnicode(1, &wide), kResultOk);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(wide.name)), u"Wide \u00e9");
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(wide.vendor)), u"Maker");

    // A class registered with the first record form reads back in every form.
    ASSERT_EQ(factory->getClassInfo(2, &plain), kResultOk);
    EXPECT_STREQ(plain.name, "Plain");
    ASSERT_EQ(factory->getClassInfo2(2, &info), kResultOk);
    EXPECT_STREQ(info.category, "Service");
    // The first form has no version, so it reads back as an empty string.
    EXPECT_STREQ(info.version, "");
}

TEST_F(PluginFactoryTest, RefusesBadIndexesAndMissingRecords) {
    PClassInfo plain{};
    PClassInfo2 info{};
    PClassInfoW wide{};
    // With three classes the valid indexes are 0 to 2; these are the nearest values outside on
    // either side.
    for (int32 index : {-1, 3}) {
        EXPECT_EQ(factory->getClassInfo(index, &plain), kInvalidArgument);
        EXPECT_EQ(factory->getClassInfo2(index, &info), kInvalidArgument);
        EXPECT_EQ(factory->getClassInfoUnicode(index, &wide), kInvalidArgument);
    }
    EXPECT_EQ(factory->getClassInfo2(0, nullptr), kInvalidArgument);
    EXPECT_EQ(factory->getClassInfoUnicode(0, nullptr), kInvalidArgument);

    // registerClass is overloaded on the record type, so the null pointer needs a cast to select
    // one.
    EXPECT_FALSE(factory->registerClass(static_cast<const PClassInfo2*>(nullptr), &CountedEffect::create));
    EXPECT_FALSE(factory->registerClass(&info2, nullptr));
    // Refused registrations must leave the list as it was.
    EXPECT_EQ(factory->countClasses(), 3);

    EXPECT_TRUE(factory->isClassRegistered(wideId));
    EXPECT_FALSE(factory->isClassRegistered(FUID(1, 2, 3, 4)));
    factory->removeAllClasses();
    EXPECT_EQ(factory->countClasses(), 0);
    EXPECT_FALSE(factory->isClassRegistered(effectId));
}

TEST_F(PluginFactoryTest, CreatesInstancesThatTheCallerOwns) {
    void* object = nullptr;
    ASSERT_EQ(create(effectId, IAudioProcessor::iid, &object), kResultOk);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(counts.created, 1);
    // A result of 0 shows that the caller held the only reference, so the factory kept none of its
    // own after handing the object over.
    EXPECT_EQ(static_cast<IAudioProcessor*>(object)->release(), 0u);
    EXPECT_EQ(counts.destroyed, 1);

    // The UTF-16 class uses the same creator and counters, so its destruction raises the total to
    // 2.
    ASSERT_EQ(create(wideId, IComponent::iid, &object), kResultOk);
    static_cast<IComponent*>(object)->release();
    EXPECT_EQ(counts.destroyed, 2);
}

TEST_F(PluginFactoryTest, CreationFailuresLeaveNoObjectBehind) {
    // Starts from a non-null value, so that finding null afterwards proves the failing call wrote
    // it.
    void* object = reinterpret_cast<void*>(1);
    // The object has to exist before it can be asked for an interface. One is therefore created,
    // refuses IEditController and must be destroyed again.
    EXPECT_EQ(create(effectId, IEditController::iid, &object), kNoInterface);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(counts.created, 1);
    EXPECT_EQ(counts.destroyed, 1) << "the instance without the interface must be released";

    object = reinterpret_cast<void*>(1);
    EXPECT_EQ(create(FUID(1, 2, 3, 4), IAudioProcessor::iid, &object), kNoInterface);
    EXPECT_EQ(object, nullptr);
    // Here the class is known but its creator returns null, which gives the same result as an
    // unknown class.
    EXPECT_EQ(create(plainId, FUnknown::iid, &object), kNoInterface);
    EXPECT_EQ(object, nullptr);

    TUID cid;
    effectId.toTUID(cid);
    EXPECT_EQ(factory->createInstance(cid, IAudioProcessor::iid, nullptr), kInvalidArgument);
    EXPECT_EQ(factory->createInstance(nullptr, IAudioProcessor::iid, &object), kInvalidArgument);
    // Still the single instance from the first attempt: neither the unknown ID nor the null
    // arguments reached the counting creator.
    EXPECT_EQ(counts.created, 1);
}

TEST_F(PluginFactoryTest, IsReferenceCountedAndClearsTheModuleFactory) {
    for (const FUID& iid : {IPluginFactory::iid, IPluginFactory2::iid, IPluginFactory3::iid, FUnknown::iid}) {
        void* object = nullptr;
        ASSERT_EQ(factory->queryInterface(iid, &object), kResultOk);
        // Each successful query adds a reference. Giving it back leaves the count at one for the
        // steps below.
        static_cast<FUnknown*>(object)->release();
    }
    // A plain pointer that holds no reference. The count goes from 1 to 2 and back to 1, and the
    // global must survive that because the factory still exists.
    gPluginFactory = factory;
    factory->addRef();
    EXPECT_EQ(factory->release(), 1u);
    EXPECT_EQ(gPluginFactory, factory);
    factory->release();
    // The release above destroyed the factory, so the fixture's destructor must not release it
    // again.
    factory = nullptr;
    EXPECT_EQ(gPluginFactory, nullptr);
}

#if SMTG_OS_LINUX
// A stand-in for a host's run loop that records timer registrations.
class FakeRunLoop : public Linux::IRunLoop {
public:
    // Holds one registration at a time: a second registerTimer replaces the first. Null means that
    // no timer is registered.
    Linux::ITimerHandler* handler = nullptr;
    Linux::TimerInterval interval = 0;

    tresult PLUGIN_API registerEventHandler(Linux::IEventHandler*, Linux::FileDescriptor) override {
        return kResultTrue;
    }
    tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler*) override { return kResultTrue; }
    tresult PLUGIN_API registerTimer(Linux::ITimerHandler* h, Linux::TimerInterval ms) override {
        handler = h;
        interval = ms;
        return kResultTrue;
    }
    tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler* h) override {
        // Only the handler currently held is cleared, so unregistering some other one changes
        // nothing.
        if (h == handler)
            handler = nullptr;
        return kResultTrue;
    }
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        QUERY_INTERFACE(iid, obj, FUnknown::iid, Linux::IRunLoop)
        QUERY_INTERFACE(iid, obj, Linux::IRunLoop::iid, Linux::IRunLoop)
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

struct TickCounter : ITimerCallback {
    int ticks = 0;
    void onTimer(Timer*) override { ++ticks; }
};

TEST_F(PluginFactoryTest, HostRunLoopBecomesTheSourceOfTimers) {
    TickCounter counter;
    EXPECT_EQ(Timer::create(&counter, 5), nullptr) << "no timers before the host offers a run loop";

    // Declared before timer, so the loop is still alive when the timer is released at the end of
    // the test.
    FakeRunLoop loop;
    ASSERT_EQ(factory->setHostContext(&loop), kResultTrue);
    IPtr<Timer> timer = owned(Timer::create(&counter, 5));
    ASSERT_TRUE(timer);
    ASSERT_NE(loop.handler, nullptr);
    EXPECT_EQ(loop.interval, 5u);
    // Plays the part of the host's loop: the call goes through the SDK's timer to the counter
    // without any real waiting.
    loop.handler->onTimer();
    EXPECT_EQ(counter.ticks, 1);
    // Stopping must unregister the handler from the loop, not merely silence the callback.
    timer->stop();
    EXPECT_EQ(loop.handler, nullptr);

    // Withdrawing the context takes the timer source away again, so later tests do not reach a
    // loop that has left the stack.
    EXPECT_EQ(factory->setHostContext(nullptr), kResultTrue);
    EXPECT_EQ(Timer::create(&counter, 5), nullptr);
}
#else
TEST_F(PluginFactoryTest, HostContextIsNotNeededOnWindows) {
    EXPECT_EQ(factory->setHostContext(nullptr), kNotImplemented);
}
#endif

} // namespace
