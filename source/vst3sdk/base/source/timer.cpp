#include "base/source/timer.h"

#if SMTG_OS_WINDOWS

#include <windows.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace Steinberg {
namespace {

class WindowsTimer : public Timer
{
public:
    WindowsTimer (ITimerCallback* callback, uint32 milliseconds) : callback (callback)
    {
        std::lock_guard<std::mutex> guard (registryMutex ());
        id = SetTimer (nullptr, 0, milliseconds, &WindowsTimer::timerProc);
        if (id != 0)
            registry ().push_back (this);
    }

    ~WindowsTimer () override { stop (); }

    bool running () const { return id != 0; }

    void stop () override
    {
        std::lock_guard<std::mutex> guard (registryMutex ());
        if (id == 0)
            return;
        KillTimer (nullptr, id);
        auto& timers = registry ();
        timers.erase (std::remove (timers.begin (), timers.end (), this), timers.end ());
        id = 0;
    }

private:
    // A thread timer's procedure learns only the timer's identifier, so live timers are
    // looked up by it. The timer is kept alive across its callback, which may stop it.
    static void CALLBACK timerProc (HWND, UINT, UINT_PTR idEvent, DWORD)
    {
        WindowsTimer* timer = nullptr;
        {
            std::lock_guard<std::mutex> guard (registryMutex ());
            for (auto* candidate : registry ())
            {
                if (candidate->id == idEvent)
                {
                    timer = candidate;
                    timer->addRef ();
                    break;
                }
            }
        }
        if (!timer)
            return;
        if (timer->running ())
            timer->callback->onTimer (timer);
        timer->release ();
    }

    static std::vector<WindowsTimer*>& registry ()
    {
        static std::vector<WindowsTimer*> timers;
        return timers;
    }

    static std::mutex& registryMutex ()
    {
        static std::mutex mutex;
        return mutex;
    }

    ITimerCallback* callback;
    UINT_PTR id {0};
};

} // namespace

Timer* Timer::create (ITimerCallback* callback, uint32 intervalMilliseconds)
{
    if (!callback)
        return nullptr;
    auto* timer = new WindowsTimer (callback, intervalMilliseconds);
    if (timer->running ())
        return timer;
    timer->release ();
    return nullptr;
}

} // namespace Steinberg

#elif SMTG_OS_LINUX

#include <atomic>

namespace Steinberg {
namespace {

std::atomic<CreateTimerFunc> createTimerFunc {nullptr};

} // namespace

void InjectCreateTimerFunction (CreateTimerFunc f)
{
    createTimerFunc.store (f);
}

Timer* Timer::create (ITimerCallback* callback, uint32 intervalMilliseconds)
{
    auto create = createTimerFunc.load ();
    if (!callback || !create)
        return nullptr;
    return create (callback, intervalMilliseconds);
}

} // namespace Steinberg

#endif
