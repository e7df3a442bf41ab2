#pragma once

#include <functional>
#include <memory>

#include "platform/av/Time.h"

namespace ns {
class Timer;
}

namespace av {

// The token of a periodic time observer: the player calls the block on the main queue about once
// per interval while its time advances, and at once when a seek has landed. Remove it with
// Player::removeTimeObserver.
class TimeObserver {
public:
    using Block = std::function<void(Time time)>;

    TimeObserver(ns::Nanos interval_ns, Block block) : interval_ns_(interval_ns), block_(std::move(block)) {}
    ~TimeObserver();

    ns::Nanos interval() const { return interval_ns_; }
    bool isActive() const { return timer_ != nullptr; }

private:
    friend class Player;

    // Calls the block when the time moved since the last call.
    void deliver(Time now);
    // While the player is paused its time stands still: the timer waits instead of waking the
    // loop for nothing, and goes on an interval after playing resumes.
    void setRunning(bool running);
    void stop();

    const ns::Nanos interval_ns_;
    Block block_;
    std::shared_ptr<ns::Timer> timer_;  // main thread only
    bool running_ = true;
    Time last_;
};

}  // namespace av
