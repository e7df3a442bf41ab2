/*
 * Checks that a one-shot block timer fires once, on the main thread, at its due time; that it is
 * held back while the run loop is in tracking mode; that it keeps its captures only until it
 * fires; and that unusable intervals become either the minimum delay or no firing at all. Each
 * test drives a virtual main loop whose clock moves only when the test advances it, so a due time
 * can be hit to the tick.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "platform/foundation/RunLoop.h"
#include "platform/sdk/timer/BlockTimer.h"
#include "tests/support/TestSupport.h"

namespace {

using ns::millis;
using ns::seconds;

class BlockTimerTest : public ::testing::Test {
protected:
    // Virtual clock and main loop, which each test advances by hand.
    testsupport::VirtualMainLoop loop_;
};

TEST_F(BlockTimerTest, firesOnceAtItsTimeOnTheMainLoop) {
    int fired = 0;
    bool onMain = false;
    sdk::BlockTimer::scheduledTimer(1.2834, [&] {
        ++fired;
        onMain = ns::isMainThread();
    });

    // One tick short of 1.2834 seconds the timer must not have fired, and the next tick reaches
    // the due time exactly.
    loop_.advance(seconds(1.2834) - 1);
    EXPECT_EQ(fired, 0);
    loop_.advance(1);
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(onMain);
    // A further minute shows that the timer does not repeat.
    loop_.advance(seconds(60));
    EXPECT_EQ(fired, 1);
}

TEST_F(BlockTimerTest, dueDuringTrackingFiresWhenTrackingEnds) {
    int fired = 0;
    sdk::BlockTimer::scheduledTimer(0.6, [&] { ++fired; });

    // While the loop runs in tracking mode the timer is held back, even five seconds past its
    // 0.6-second time.
    loop_.loop().setMode(ns::RunLoopMode::Tracking);
    loop_.advance(seconds(5));
    EXPECT_EQ(fired, 0);

    loop_.loop().setMode(ns::RunLoopMode::Default);
    // Back in the default mode, draining the loop runs the overdue timer once.
    loop_.drain();
    EXPECT_EQ(fired, 1);
}

// The callback owns what it captures: the owner may drop its reference before the timer fires.
TEST_F(BlockTimerTest, keepsCapturedObjectsAliveUntilItFiresThenReleasesThem) {
    auto screen = std::make_shared<int>(7);
    std::weak_ptr<int> watch = screen;
    int seen = 0;
    // The caller keeps the timer, which must not keep the captures beyond the firing.
    auto timer = sdk::BlockTimer::scheduledTimer(2, [screen, &seen] { seen = *screen; });
    // After this reset only the timer's callback holds the int, so watch shows whether the timer
    // still keeps it alive.
    screen.reset();

    loop_.advance(seconds(1));
    EXPECT_FALSE(watch.expired());
    loop_.advance(seconds(1));
    EXPECT_EQ(seen, 7);
    // Firing released the capture even though the timer itself is still held here, and the timer
    // now reports itself invalid.
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(timer->isValid());
}

TEST_F(BlockTimerTest, unusableIntervalsNeitherFireAtOnceNorOverflow) {
    struct Case {
        double seconds;
        ns::Nanos firesAfter;  // -1: not within a day
    };
    const Case cases[] = {
        {0, sdk::BlockTimer::kMinimumInterval},
        {-5, sdk::BlockTimer::kMinimumInterval},
        {std::nan(""), sdk::BlockTimer::kMinimumInterval},
        {std::numeric_limits<double>::infinity(), -1},
        {1e300, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        // Each case gets its own loop, so a timer left from an earlier case cannot fire during a
        // later one.
        testsupport::VirtualMainLoop loop;
        int fired = 0;
        sdk::BlockTimer::scheduledTimer(c.seconds, [&] { ++fired; });
        // Draining runs only what is already due, without moving the clock, so even a zero or
        // negative interval must not fire here.
        loop.drain();
        EXPECT_EQ(fired, 0) << "never synchronously or in the same turn";
        if (c.firesAfter >= 0) {
            loop.advance(c.firesAfter);
            EXPECT_EQ(fired, 1);
        } else {
            // Infinity and 1e300 seconds must not wrap to an early due time when converted to
            // Nanos, and must not fire within a day.
            loop.advance(seconds(86400));
            EXPECT_EQ(fired, 0);
        }
    }
}

}  // namespace
