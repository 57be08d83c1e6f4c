#pragma once

#include <cstddef>
#include <functional>

namespace norvik::testing {

// Drives the module timers (Steinberg::Timer) that tests create indirectly.
//
// Linux: installs a timer factory whose timers tick only inside tickUntil, once per call.
// Windows: the timers are real thread timers; tickUntil dispatches this thread's messages
// until done holds or a generous limit passes. Either way no timer ticks outside tickUntil.
class TimerDriver {
public:
    TimerDriver();
    ~TimerDriver();

    TimerDriver(const TimerDriver&) = delete;
    TimerDriver& operator=(const TimerDriver&) = delete;

    // True once done() holds.
    bool tickUntil(const std::function<bool()>& done);
};

} // namespace norvik::testing
