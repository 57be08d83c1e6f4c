// Periodic timers that call back on the thread that created them.
//
// Windows: a thread timer (SetTimer), so the creating thread must run a message loop.
// Linux: there is no system-wide event loop, so a timer exists only when something has
// injected a way to make one (the plug-in factory does so when the host hands it its run
// loop); until then Timer::create returns nullptr.
#pragma once

#include "base/source/fobject.h"

namespace Steinberg {

class Timer;

// Receives a timer's ticks. A mix-in without reference counting: it must outlive its timer.
class ITimerCallback
{
public:
    virtual ~ITimerCallback () {}
    virtual void onTimer (Timer* timer) = 0;
};

class Timer : public FObject
{
public:
    // A running timer that calls callback every intervalMilliseconds, or nullptr when no
    // timer can be made here. The caller owns the returned reference.
    static Timer* create (ITimerCallback* callback, uint32 intervalMilliseconds);

    // Stops the ticks; safe to call more than once.
    virtual void stop () = 0;
};

#if SMTG_OS_LINUX
using CreateTimerFunc = Timer* (*) (ITimerCallback* callback, uint32 intervalMilliseconds);
// Sets the function Timer::create uses; nullptr withdraws it.
void InjectCreateTimerFunction (CreateTimerFunc f);
#endif

} // namespace Steinberg
