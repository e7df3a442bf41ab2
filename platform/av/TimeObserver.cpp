#include "platform/av/TimeObserver.h"

#include "platform/foundation/Timer.h"

namespace av {

TimeObserver::~TimeObserver() { stop(); }

void TimeObserver::deliver(Time now) {
    if (!timer_ || !block_) return;
    if (now == last_ && last_.isValid()) return;
    last_ = now;
    // The block may remove this observer; keep it alive for the call.
    const Block block = block_;
    block(now);
}

void TimeObserver::stop() {
    if (timer_) timer_->invalidate();
    timer_.reset();
}

}  // namespace av
