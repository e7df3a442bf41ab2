#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Timer.h"

namespace ns {

enum class RunLoopMode {
    Default,   // the ordinary mode
    Tracking,  // while a scroll view is being dragged: default-mode timers wait
    Common,    // only for adding timers: both of the above
};

// The main run loop: timers per mode, the main queue (blocks that run in every mode, in order)
// and hooks that run once per turn (layout and drawing). One loop is the process's main loop;
// tests install a fresh one on a virtual clock with setMain().
class RunLoop {
public:
    using Block = std::function<void()>;

    explicit RunLoop(std::shared_ptr<Clock> clock);
    ~RunLoop();

    static RunLoop& main();
    static std::shared_ptr<RunLoop> mainShared();
    // Installs the loop that main() answers from now on and binds it to the calling thread.
    static void setMain(std::shared_ptr<RunLoop> loop);

    Clock& clock() const { return *clock_; }
    std::shared_ptr<Clock> clockShared() const { return clock_; }
    Nanos now() const { return clock_->now(); }

    // Which thread counts as the loop's own; the thread that created or last ran it.
    void bindToCurrentThread();
    bool isCurrentThread() const;

    void addTimer(const std::shared_ptr<Timer>& timer, RunLoopMode mode = RunLoopMode::Default);
    // A one-shot or repeating timer added in the given mode (the scheduledTimer form).
    std::shared_ptr<Timer> scheduleTimer(Nanos interval, bool repeats, Timer::Callback callback,
                                         RunLoopMode mode = RunLoopMode::Default);

    // The main queue: thread-safe; never runs the block synchronously, even from the loop.
    void perform(Block block);
    // The main queue after a delay on the loop's clock; runs in every mode.
    void performAfter(Nanos delay, Block block);

    RunLoopMode currentMode() const { return mode_; }
    // Tracking mode is entered while a drag is under way and left when it ends.
    void setMode(RunLoopMode mode);

    // Runs everything that is due now (main-queue blocks, due timers, turn hooks) and returns
    // whether anything ran. Never waits, never moves the clock.
    bool runOnce();
    // Virtual clock: advances the clock by d in steps, firing every timer and delayed block
    // at its own time, in order, and draining the main queue after each step.
    void advance(Nanos d);
    // Runs until pred() holds or the real-time timeout passes; waits on the clock (monotonic
    // clock) or only for posted work (virtual clock). Answers pred().
    bool runUntil(const std::function<bool()>& pred, Nanos realTimeout);
    // Runs until stop(); the app's loop. Sleeps until the earliest deadline or a wake-up.
    void run();
    void stop();
    void wakeUp();
    // Called from wakeUp() on whichever thread posted work, for a loop that waits somewhere else
    // (the window waits in its event queue so input wakes it too).
    void setWakeHandler(Block handler);

    // The earliest time any timer or delayed block wants the loop, or -1 when none.
    Nanos nextDeadline() const;
    // Hooks run at the end of every turn that did any work (layout, drawing).
    void addTurnHook(Block hook);

private:
    struct Entry {
        std::shared_ptr<Timer> timer;
        RunLoopMode mode;
    };
    struct Delayed {
        Nanos due;
        std::uint64_t seq;
        Block block;
    };

    bool drainQueue();
    bool fireDueTimers();
    bool runDueDelayed();
    void prune();
    bool modeMatches(RunLoopMode timerMode) const;
    bool hasQueuedWork() const;

    std::shared_ptr<Clock> clock_;
    // Written by whichever thread runs the loop, read from any thread that asks whether it is the
    // main one.
    std::atomic<std::thread::id> thread_;
    RunLoopMode mode_ = RunLoopMode::Default;
    std::vector<Entry> timers_;   // loop thread only
    std::vector<Block> turnHooks_;
    Block wakeHandler_;  // set before the loop runs; read from any thread
    bool stopped_ = false;

    mutable std::mutex mutex_;  // guards queue_, delayed_, woken_
    std::condition_variable wake_;
    std::deque<Block> queue_;
    std::vector<Delayed> delayed_;
    std::uint64_t delayedSeq_ = 0;
    bool woken_ = false;
};

bool isMainThread();

}  // namespace ns
