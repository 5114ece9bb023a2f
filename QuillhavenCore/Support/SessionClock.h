#pragma once

#include <QDateTime>
#include <QTimeZone>

#include <chrono>
#include <functional>
#include <memory>

namespace qh {

// The session's sense of time: the current date for stamps, and every timed wait (the
// save debounce, the notice timer, the pauses of a replay). The program runs on
// TimerClock; tests use ManualClock and move time by hand.
class SessionClock {
public:
    // A wait that has been set. Destroying it cancels the wait; its action never runs
    // after that, so an owner that keeps its waits as members needs no weak reference.
    class Wait {
    public:
        virtual ~Wait() = default;
    };

    virtual ~SessionClock() = default;

    virtual QDateTime now() const = 0;

    // Runs `action` once, on the GUI thread, `delay` from now, unless the returned wait
    // is destroyed first. The action may destroy its own wait.
    virtual std::unique_ptr<Wait> after(std::chrono::milliseconds delay, std::function<void()> action) = 0;
};

} // namespace qh
