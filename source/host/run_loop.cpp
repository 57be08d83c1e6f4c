#include "host/run_loop.h"

#include <algorithm>

#if defined(_WIN32)
#include <windows.h>
#else
#include <poll.h>
#endif

namespace norvikhost {

using namespace Steinberg;

RunLoop::RunLoop() = default;
RunLoop::~RunLoop() = default;

#if defined(_WIN32)

void RunLoop::pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

#else

// Callbacks may register or unregister handlers, so each pass works on a copy of the lists
// and skips entries removed meanwhile.
void RunLoop::pump() {
    const auto eventsNow = events;
    std::vector<pollfd> descriptors;
    for (const auto& entry : eventsNow)
        descriptors.push_back({entry.fd, POLLIN, 0});
    if (!descriptors.empty() && poll(descriptors.data(), descriptors.size(), 0) > 0) {
        for (std::size_t i = 0; i < eventsNow.size(); ++i) {
            const bool stillRegistered = std::any_of(events.begin(), events.end(), [&](const EventEntry& e) {
                return e.handler == eventsNow[i].handler;
            });
            if (stillRegistered && (descriptors[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
                eventsNow[i].handler->onFDIsSet(eventsNow[i].fd);
        }
    }

    const auto now = Clock::now();
    const auto timersNow = timers;
    for (const auto& entry : timersNow) {
        auto current = std::find_if(timers.begin(), timers.end(),
                                    [&](const TimerEntry& t) { return t.handler == entry.handler; });
        if (current == timers.end() || current->due > now)
            continue;
        current->due = now + current->interval;
        entry.handler->onTimer();
    }
}

tresult RunLoop::registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) {
    if (!handler || fd < 0)
        return kInvalidArgument;
    events.push_back({handler, fd});
    return kResultTrue;
}

tresult RunLoop::unregisterEventHandler(Linux::IEventHandler* handler) {
    const auto removed = std::erase_if(events, [&](const EventEntry& e) { return e.handler == handler; });
    return removed > 0 ? kResultTrue : kInvalidArgument;
}

tresult RunLoop::registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds) {
    if (!handler)
        return kInvalidArgument;
    const auto interval = std::chrono::milliseconds(std::max<Linux::TimerInterval>(milliseconds, 1));
    timers.push_back({handler, interval, Clock::now() + interval});
    return kResultTrue;
}

tresult RunLoop::unregisterTimer(Linux::ITimerHandler* handler) {
    const auto removed = std::erase_if(timers, [&](const TimerEntry& t) { return t.handler == handler; });
    return removed > 0 ? kResultTrue : kInvalidArgument;
}

#endif

} // namespace norvikhost
