/*
 * Drives one periodic observer for the player. deliver hands the block each new time, setRunning
 * moves the timer's fire date when playback pauses or resumes, and stop invalidates the timer.
 * After stop, deliver and setRunning do nothing.
 */
#include "platform/av/TimeObserver.h"

#include <limits>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"

namespace av {

TimeObserver::~TimeObserver() { stop(); }

void TimeObserver::deliver(Time now) {
    if (!timer_ || !block_) return;
    // A time equal to the last one delivered is skipped, but an invalid time is always passed on.
    if (now == last_ && last_.isValid()) return;
    last_ = now;
    // The block may remove this observer; keep it alive for the call.
    const Block block = block_;
    block(now);
}

void TimeObserver::setRunning(bool running) {
    if (!timer_ || running == running_) return;
    running_ = running;
    // While paused, the fire date is pushed so far ahead that the timer stays scheduled but never
    // fires in practice.
    constexpr ns::Nanos kNever = std::numeric_limits<ns::Nanos>::max() / 2;
    timer_->setFireDate(running ? ns::RunLoop::main().now() + interval_ns_ : kNever);
}

void TimeObserver::stop() {
    if (timer_) timer_->invalidate();
    timer_.reset();
}

}  // namespace av
