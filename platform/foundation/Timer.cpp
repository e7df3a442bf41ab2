#include "platform/foundation/Timer.h"

namespace ns {

Timer::Timer(Nanos interval, bool repeats, Callback callback)
    : interval_(interval < 0 ? 0 : interval), repeats_(repeats), callback_(std::move(callback)) {}

std::shared_ptr<Timer> Timer::create(Nanos interval, bool repeats, Callback callback) {
    return std::make_shared<Timer>(interval, repeats, std::move(callback));
}

void Timer::invalidate() { valid_.store(false); }

Nanos Timer::fireDate() const {
    std::lock_guard lock(mutex_);
    return fireDate_;
}

void Timer::setFireDate(Nanos t) {
    std::lock_guard lock(mutex_);
    fireDate_ = t;
}

void Timer::fire() {
    if (!isValid()) return;
    Callback cb;
    {
        std::lock_guard lock(mutex_);
        cb = callback_;
    }
    // Keep the timer alive while its callback runs: the callback may drop the last owner.
    auto self = weak_from_this().lock();
    if (cb) cb(*this);
    if (!repeats_) invalidate();
}

void Timer::fireScheduled(Nanos now) {
    if (repeats_ && interval_ > 0) {
        std::lock_guard lock(mutex_);
        // Overdue by several intervals: one firing, then the next boundary after now.
        Nanos next = fireDate_ + interval_;
        if (next <= now) next += ((now - next) / interval_ + 1) * interval_;
        fireDate_ = next;
    }
    fire();
}

}  // namespace ns
