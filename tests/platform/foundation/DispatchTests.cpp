#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/foundation/Dispatch.h"

namespace {

// The exit's wait gives up on a block that does not end, and answers at once when all are done.
TEST(Dispatch, boundedWaitForTheGlobalQueuesGivesUpOnABlockThatRunsOn) {
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;
    bool release = false;
    ns::dispatch::globalAsync(ns::dispatch::Priority::Default, [&] {
        std::unique_lock lock(mutex);
        started = true;
        changed.notify_all();
        changed.wait_for(lock, std::chrono::seconds(20), [&] { return release; });
    });
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return started; }));
    }
    EXPECT_FALSE(ns::dispatch::waitForGlobalIdle(ns::millis(50)));
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    changed.notify_all();
    EXPECT_TRUE(ns::dispatch::waitForGlobalIdle(20 * ns::kNanosPerSecond));
}

}  // namespace
