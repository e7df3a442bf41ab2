#include "platform/sdk/timer/BlockTimer.h"

#include <algorithm>
#include <optional>

#include "platform/foundation/RunLoop.h"

namespace sdk {

namespace {

ns::Nanos intervalFor(double seconds) {
    if (!(seconds > 0)) return BlockTimer::kMinimumInterval;  // also NaN
    if (seconds > BlockTimer::kMaximumSeconds) seconds = BlockTimer::kMaximumSeconds;
    return std::max(ns::seconds(seconds), BlockTimer::kMinimumInterval);
}

}  // namespace

std::shared_ptr<ns::Timer> BlockTimer::scheduledTimer(double seconds, std::function<void()> block) {
    // The block lives in a slot of its own that is emptied when it runs: an ns::Timer keeps its
    // callback for as long as the timer lives, and a caller may keep the timer.
    auto slot = std::make_shared<std::optional<std::function<void()>>>(std::move(block));
    return ns::RunLoop::main().scheduleTimer(
        intervalFor(seconds), false,
        [slot](ns::Timer&) {
            if (!slot->has_value()) return;
            auto run = std::move(**slot);
            slot->reset();
            if (run) run();
        },
        ns::RunLoopMode::Default);
}

}  // namespace sdk
