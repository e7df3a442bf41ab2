#pragma once

#include <functional>
#include <memory>

#include "platform/foundation/Timer.h"

namespace sdk {

// The timer-with-a-block helper: a one-shot timer on the main run loop in its default mode, so
// a timer that falls due while a drag is tracking fires when the drag ends.
class BlockTimer {
public:
    // The block runs once on the main thread, after at least the given seconds. The timer holds
    // the block, and what it captures, until it has run, and lets go of both right after, even
    // when the caller keeps the timer. An interval that is not positive (or not a number) waits
    // the platform's minimum of 0.1 ms; a huge one is capped so the due time cannot overflow.
    static std::shared_ptr<ns::Timer> scheduledTimer(double seconds, std::function<void()> block);

    static constexpr ns::Nanos kMinimumInterval = 100'000;
    static constexpr double kMaximumSeconds = 1e9;
};

}  // namespace sdk
