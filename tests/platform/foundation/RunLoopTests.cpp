/*
 * Tests the run loop and its dispatch helpers, mostly against a VirtualMainLoop whose clock moves
 * only when a test advances it. The timer cases check that a timer fires only while the loop's
 * mode matches the timer's mode, or when the timer is Common. The other tests cover coalescing and
 * repeats, invalidation from another thread, the order of main-queue and delayed blocks, the
 * hand-off from a global queue to main, once, and waking a loop from another thread. The last two
 * tests build a RunLoop directly instead.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/TestSupport.h"

using ns::RunLoopMode;
using ns::seconds;

namespace {

// One parameter row: a one-shot timer scheduled in timerMode while the loop sits in loopMode, with
// fires saying whether exactly one firing is expected.
struct TimerCase {
    const char* name;
    RunLoopMode timerMode;
    RunLoopMode loopMode;
    bool fires;
};

// Printing only the name lets gtest show a readable case in failure messages instead of raw struct
// bytes.
std::ostream& operator<<(std::ostream& os, const TimerCase& c) { return os << c.name; }

class TimerModes : public ::testing::TestWithParam<TimerCase> {};

TEST_P(TimerModes, timerFiresOnlyInItsModes) {
    testsupport::VirtualMainLoop main;
    const auto& c = GetParam();
    int fired = 0;
    main.loop().setMode(c.loopMode);
    // The false makes this a one-shot timer, so the count can only be 0 or 1. Advancing two
    // seconds passes the one-second deadline with room to spare.
    main.loop().scheduleTimer(seconds(1), false, [&](ns::Timer&) { ++fired; }, c.timerMode);
    main.advance(seconds(2));
    EXPECT_EQ(fired, c.fires ? 1 : 0);
}

// The naming lambda gives each instance its row name, for example
// TimerModes.timerFiresOnlyInItsModes/commonInTracking. The rows show that Common fires in both
// loop modes, while Default and Tracking fire only in their own mode.
INSTANTIATE_TEST_SUITE_P(RunLoop, TimerModes,
                         ::testing::Values(TimerCase{"defaultInDefault", RunLoopMode::Default, RunLoopMode::Default, true},
                                           TimerCase{"defaultInTracking", RunLoopMode::Default, RunLoopMode::Tracking, false},
                                           TimerCase{"trackingInTracking", RunLoopMode::Tracking, RunLoopMode::Tracking, true},
                                           TimerCase{"trackingInDefault", RunLoopMode::Tracking, RunLoopMode::Default, false},
                                           TimerCase{"commonInTracking", RunLoopMode::Common, RunLoopMode::Tracking, true},
                                           TimerCase{"commonInDefault", RunLoopMode::Common, RunLoopMode::Default, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A repeating one-second timer, scheduled without a mode, is held while the loop runs in Tracking.
// Its deadlines at 1, 2 and 3 s pass silently. Back in Default, it fires once at 3.5 s, and the
// next firing lands at 4 s on the original grid rather than at 4.5 s.
TEST(RunLoop, defaultTimerHeldDuringTrackingFiresOnceAfter) {
    testsupport::VirtualMainLoop main;
    std::vector<ns::Nanos> firedAt;
    main.loop().scheduleTimer(seconds(1), true, [&](ns::Timer&) { firedAt.push_back(main.clock().now()); });
    const ns::Nanos start = main.clock().now();

    main.loop().setMode(RunLoopMode::Tracking);
    main.advance(seconds(3.5));
    EXPECT_TRUE(firedAt.empty());

    main.loop().setMode(RunLoopMode::Default);
    // drain runs only work that is already due, so the first firing carries the unchanged 3.5 s
    // timestamp.
    main.drain();
    ASSERT_EQ(firedAt.size(), 1u);
    EXPECT_EQ(firedAt[0], start + seconds(3.5));

    // Rescheduled on the next interval boundary, not in a burst.
    main.advance(seconds(0.5));
    ASSERT_EQ(firedAt.size(), 2u);
    EXPECT_EQ(firedAt[1], start + seconds(4));
}

// A 0.2 s interval over two seconds would give ten firings. Invalidating the timer inside its own
// callback on the third firing must cancel every later deadline.
TEST(RunLoop, repeatingTimerFiresAtEachIntervalUntilInvalidated) {
    testsupport::VirtualMainLoop main;
    int fired = 0;
    main.loop().scheduleTimer(seconds(0.2), true, [&](ns::Timer& t) {
        if (++fired == 3) t.invalidate();
    });
    main.advance(seconds(2));
    EXPECT_EQ(fired, 3);
}

TEST(RunLoop, timerInvalidatedFromAnotherThreadNeverFires) {
    testsupport::VirtualMainLoop main;
    int fired = 0;
    auto timer = main.loop().scheduleTimer(seconds(1), false, [&](ns::Timer&) { ++fired; });
    // The join makes the invalidation finish before the clock moves, so no deadline can race it.
    std::thread([timer] { timer->invalidate(); }).join();
    main.advance(seconds(2));
    EXPECT_EQ(fired, 0);
    // -1 from nextDeadline is expected to mean that no timer is left scheduled at all.
    EXPECT_EQ(main.loop().nextDeadline(), -1);
}

// The loop is put in Tracking to show that main-queue blocks ignore the mode. The order 1, 2, 3, 4
// means a block posted from inside another block waits behind the ones already queued. It also
// means after(0) queues like mainAsync rather than jumping ahead.
TEST(RunLoop, mainQueueRunsInOrderInEveryModeAndNeverSynchronously) {
    testsupport::VirtualMainLoop main;
    std::vector<int> order;
    main.loop().setMode(RunLoopMode::Tracking);
    ns::dispatch::mainAsync([&] {
        order.push_back(1);
        ns::dispatch::mainAsync([&] { order.push_back(4); });
    });
    ns::dispatch::mainAsync([&] { order.push_back(2); });
    ns::dispatch::after(0, [&] { order.push_back(3); });
    // Nothing may run at posting time, even though the test itself is on the main thread.
    EXPECT_TRUE(order.empty());
    main.drain();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
}

TEST(RunLoop, delayedBlocksRunAtTheirTimeInOrder) {
    testsupport::VirtualMainLoop main;
    std::vector<int> order;
    // The blocks are posted in the reverse order of their deadlines, so the expected order can
    // only come from the times.
    ns::dispatch::after(seconds(0.6), [&] { order.push_back(2); });
    ns::dispatch::after(seconds(0.3), [&] { order.push_back(1); });
    main.advance(seconds(0.5));
    EXPECT_EQ(order, (std::vector<int>{1}));
    main.advance(seconds(0.1));
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

// The first closure must run off the main thread and the second back on it. ranOffMain is atomic
// because a worker thread writes it. The ASSERT needs runUntil to report that doneOnMain became
// true.
TEST(RunLoop, globalQueueWorkIsHandedBackToTheMainThread) {
    testsupport::VirtualMainLoop main;
    std::atomic<bool> ranOffMain{false};
    bool doneOnMain = false;
    ns::dispatch::globalThenMain(
        ns::dispatch::Priority::Default, [&] { ranOffMain = !ns::isMainThread(); },
        [&] { doneOnMain = ns::isMainThread(); });
    ASSERT_TRUE(main.runUntil([&] { return doneOnMain; }));
    EXPECT_TRUE(ranOffMain);
}

// Eight threads race on one shared OnceFlag. count is atomic because whichever thread wins
// increments it.
TEST(RunLoop, onceRunsExactlyOnceAcrossThreads) {
    ns::dispatch::OnceFlag flag;
    std::atomic<int> count{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) threads.emplace_back([&] { ns::dispatch::once(flag, [&] { ++count; }); });
    for (auto& t : threads) t.join();
    EXPECT_EQ(count, 1);
}

// This test uses a real MonotonicClock with a blocking run(). The perform from the poster thread
// must wake the loop, and stop() inside that block is what lets run() return.
TEST(RunLoop, runWakesForWorkPostedFromAnotherThreadAndStops) {
    auto loop = std::make_shared<ns::RunLoop>(std::make_shared<ns::MonotonicClock>());
    bool ran = false;
    std::thread poster([&] { loop->perform([&] { ran = true; loop->stop(); }); });
    loop->run();
    poster.join();
    EXPECT_TRUE(ran);
}

}  // namespace

namespace {

// wakes is atomic because the handler is called on the posting thread. The GE check allows more
// than one wake per post.
TEST(RunLoop, wakeHandlerHearsWorkPostedFromAnotherThread) {
    ns::RunLoop loop(std::make_shared<ns::VirtualClock>());
    std::atomic<int> wakes{0};
    loop.setWakeHandler([&] { ++wakes; });
    std::thread([&] { loop.perform([] {}); }).join();
    EXPECT_GE(wakes.load(), 1);
}

}  // namespace
