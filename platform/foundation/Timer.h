#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/foundation/Clock.h"

namespace ns {

class RunLoop;

// A run-loop timer. It fires on the thread of the loop it was added to, only while that loop
// runs in one of the timer's modes. A repeating timer that is overdue by several intervals
// fires once and is rescheduled to the next interval boundary after now, as the phone does.
class Timer : public std::enable_shared_from_this<Timer> {
public:
    using Callback = std::function<void(Timer&)>;

    static std::shared_ptr<Timer> create(Nanos interval, bool repeats, Callback callback);

    // Safe from any thread; the callback is released on the next turn of the owning loop.
    void invalidate();
    bool isValid() const { return valid_.load(); }
    bool repeats() const { return repeats_; }
    Nanos interval() const { return interval_; }
    Nanos fireDate() const;
    void setFireDate(Nanos t);
    // Runs the callback now, outside the schedule (a non-repeating timer is then invalid).
    void fire();

    Timer(Nanos interval, bool repeats, Callback callback);

private:
    friend class RunLoop;
    void fireScheduled(Nanos now);

    const Nanos interval_;
    const bool repeats_;
    std::atomic<bool> valid_{true};
    mutable std::mutex mutex_;  // guards fireDate_ and callback_
    Nanos fireDate_ = 0;
    Callback callback_;
};

}  // namespace ns
