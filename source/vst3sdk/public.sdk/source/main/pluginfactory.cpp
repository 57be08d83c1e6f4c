/*
 * Keeps the module's list of classes, describes them to the host by index and creates instances by
 * class identifier. Every registration ends up as one entry with a UTF-16 description, which
 * lookups and creation read; entries registered in 8-bit form carry that description too. On Linux
 * the factory also turns the run loop found on the host context into module timers, by injecting
 * RunLoopTimer::create into Timer::create.
 */
#include "public.sdk/source/main/pluginfactory.h"

#include <cstring>

#if SMTG_OS_LINUX
#include "base/source/timer.h"
#include "pluginterfaces/gui/iplugview.h"
#endif

namespace Steinberg {

CPluginFactory* gPluginFactory = nullptr;

CPluginFactory::CPluginFactory (const PFactoryInfo& info) : factoryInfo (info)
{
    FUNKNOWN_CTOR
}

CPluginFactory::~CPluginFactory ()
{
    // Another factory may have become the global one, and destroying this one must not clear that
    // pointer.
    if (gPluginFactory == this)
        gPluginFactory = nullptr;
    FUNKNOWN_DTOR
}

IMPLEMENT_REFCOUNT (CPluginFactory)

tresult PLUGIN_API CPluginFactory::queryInterface (FIDString _iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    // Each macro returns from the method on a match, after adding a reference, so the code below
    // them runs just for an unknown identifier.
    QUERY_INTERFACE (_iid, obj, IPluginFactory::iid, IPluginFactory)
    QUERY_INTERFACE (_iid, obj, IPluginFactory2::iid, IPluginFactory2)
    QUERY_INTERFACE (_iid, obj, IPluginFactory3::iid, IPluginFactory3)
    QUERY_INTERFACE (_iid, obj, FUnknown::iid, IPluginFactory)
    *obj = nullptr;
    return kNoInterface;
}

bool CPluginFactory::registerClass (const PClassInfo* info, FUnknown* (*createFunc) (void*),
                                    void* context)
{
    if (!info || !createFunc)
        return false;
    // Widened to the larger record so that both 8-bit forms are stored by the overload below.
    // Fields that PClassInfo lacks keep their default-constructed values.
    PClassInfo2 info2;
    std::memcpy (info2.cid, info->cid, sizeof (TUID));
    info2.cardinality = info->cardinality;
    std::memcpy (info2.category, info->category, sizeof (info->category));
    std::memcpy (info2.name, info->name, sizeof (info->name));
    return registerClass (&info2, createFunc, context);
}

bool CPluginFactory::registerClass (const PClassInfo2* info, FUnknown* (*createFunc) (void*),
                                    void* context)
{
    if (!info || !createFunc)
        return false;
    PClassEntry entry {};
    entry.info8 = *info;
    // The UTF-16 twin is needed even for 8-bit classes: isClassRegistered, createInstance and
    // getClassInfoUnicode read info16 alone.
    entry.info16.fromAscii (*info);
    entry.createFunc = createFunc;
    entry.context = context;
    entry.isUnicode = false;
    classes.push_back (entry);
    return true;
}

bool CPluginFactory::registerClass (const PClassInfoW* info, FUnknown* (*createFunc) (void*),
                                    void* context)
{
    if (!info || !createFunc)
        return false;
    PClassEntry entry {};
    entry.info16 = *info;
    entry.createFunc = createFunc;
    entry.context = context;
    // info8 stays empty here, and this flag is what stops the 8-bit queries from reporting it as a
    // description.
    entry.isUnicode = true;
    classes.push_back (entry);
    return true;
}

bool CPluginFactory::isClassRegistered (const FUID& cid)
{
    for (const auto& entry : classes)
    {
        if (FUnknownPrivate::iidEqual (cid, entry.info16.cid))
            return true;
    }
    return false;
}

void CPluginFactory::removeAllClasses ()
{
    classes.clear ();
}

// Null for an index out of range: with three classes, 0 to 2 give an entry, while -1 and 3 do not.
// The pointer refers into the vector, so registering or removing classes invalidates it.
const CPluginFactory::PClassEntry* CPluginFactory::entryAt (int32 index) const
{
    if (index < 0 || index >= static_cast<int32> (classes.size ()))
        return nullptr;
    return &classes[static_cast<size_t> (index)];
}

tresult PLUGIN_API CPluginFactory::getFactoryInfo (PFactoryInfo* info)
{
    if (!info)
        return kInvalidArgument;
    *info = factoryInfo;
    return kResultOk;
}

int32 PLUGIN_API CPluginFactory::countClasses ()
{
    return static_cast<int32> (classes.size ());
}

// A class registered in UTF-16 has no 8-bit description: the 8-bit queries clear the record
// and answer kResultFalse for it.
tresult PLUGIN_API CPluginFactory::getClassInfo (int32 index, PClassInfo* info)
{
    const PClassEntry* entry = entryAt (index);
    if (!entry || !info)
        return kInvalidArgument;
    if (entry->isUnicode)
    {
        *info = PClassInfo {};
        return kResultFalse;
    }
    std::memcpy (info->cid, entry->info8.cid, sizeof (TUID));
    info->cardinality = entry->info8.cardinality;
    std::memcpy (info->category, entry->info8.category, sizeof (info->category));
    std::memcpy (info->name, entry->info8.name, sizeof (info->name));
    return kResultOk;
}

tresult PLUGIN_API CPluginFactory::getClassInfo2 (int32 index, PClassInfo2* info)
{
    const PClassEntry* entry = entryAt (index);
    if (!entry || !info)
        return kInvalidArgument;
    if (entry->isUnicode)
    {
        *info = PClassInfo2 {};
        return kResultFalse;
    }
    *info = entry->info8;
    return kResultOk;
}

tresult PLUGIN_API CPluginFactory::getClassInfoUnicode (int32 index, PClassInfoW* info)
{
    const PClassEntry* entry = entryAt (index);
    if (!entry || !info)
        return kInvalidArgument;
    *info = entry->info16;
    return kResultOk;
}

// The created object's own reference is handed over through the requested interface; an
// unknown class or an interface the object lacks leaves *obj null.
tresult PLUGIN_API CPluginFactory::createInstance (FIDString cid, FIDString _iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    *obj = nullptr;
    if (!cid || !_iid)
        return kInvalidArgument;
    for (const auto& entry : classes)
    {
        // Registration does not reject duplicates; the first entry with a matching identifier is
        // used and later ones are never reached.
        if (std::memcmp (entry.info16.cid, cid, sizeof (TUID)) != 0)
            continue;
        FUnknown* instance = entry.createFunc (entry.context);
        if (!instance)
            return kNoInterface;
        // For an object created with one reference, a successful query raises the count to 2 and
        // the release brings it back to 1, now the caller's. After a failed query the release
        // drops the sole reference and the object goes away.
        const tresult result = instance->queryInterface (_iid, obj);
        instance->release ();
        if (result != kResultOk)
            *obj = nullptr;
        return result == kResultOk ? kResultOk : kNoInterface;
    }
    return kNoInterface;
}

#if SMTG_OS_LINUX
namespace {

// A module timer that ticks from the host's run loop.
class RunLoopTimer : public Timer, public Linux::ITimerHandler
{
public:
    // The loop new timers register with, set by setHostContext. The smart pointer holds a
    // reference to it until it is replaced.
    static IPtr<Linux::IRunLoop>& runLoop ()
    {
        static IPtr<Linux::IRunLoop> loop;
        return loop;
    }

    static Timer* create (ITimerCallback* callback, uint32 milliseconds)
    {
        IPtr<Linux::IRunLoop> loop = runLoop ();
        if (!loop || !callback || milliseconds == 0)
            return nullptr;
        auto* timer = new RunLoopTimer (callback, loop);
        if (loop->registerTimer (timer, milliseconds) == kResultTrue)
            return timer;
        // Registration failed, so the loop is cleared before the release; otherwise the
        // destructor's stop would unregister a timer the host never accepted.
        timer->loop = nullptr;
        timer->release ();
        return nullptr;
    }

    ~RunLoopTimer () override { stop (); }

    void PLUGIN_API onTimer () override
    {
        // A tick that still arrives after stop finds no loop and is dropped.
        if (loop)
            callback->onTimer (this);
    }

    void stop () override
    {
        // The member is cleared before unregistering, which makes a repeated or nested call do
        // nothing. The local copy keeps the loop alive until unregisterTimer returns.
        if (auto registered = loop)
        {
            loop = nullptr;
            registered->unregisterTimer (this);
        }
    }

    OBJ_METHODS (RunLoopTimer, Timer)
    DEFINE_INTERFACES
        DEF_INTERFACE (Linux::ITimerHandler)
    END_DEFINE_INTERFACES (Timer)
    REFCOUNT_METHODS (Timer)

private:
    RunLoopTimer (ITimerCallback* callback, IPtr<Linux::IRunLoop> loop) : callback (callback), loop (loop) {}

    ITimerCallback* callback;
    // The timer's own reference, also its running flag. Because it is separate from the shared
    // runLoop, stop reaches the loop the timer was registered with even after the host context has
    // changed.
    IPtr<Linux::IRunLoop> loop;
};

} // namespace
#endif

tresult PLUGIN_API CPluginFactory::setHostContext (FUnknown* context)
{
#if SMTG_OS_LINUX
    FUnknownPtr<Linux::IRunLoop> loop (context);
    RunLoopTimer::runLoop () = loop;
    // Affects later Timer::create calls; timers already running stay on their own loop. A context
    // without a run loop leaves the pointer null and so withdraws the function.
    InjectCreateTimerFunction (loop ? &RunLoopTimer::create : nullptr);
    return kResultTrue;
#else
    (void)context;
    return kNotImplemented;
#endif
}

} // namespace Steinberg
