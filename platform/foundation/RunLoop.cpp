/*
 * Runs one process-wide main loop on a `Clock`, with a mutex-guarded main queue and delayed
 * blocks, plus timers and turn hooks owned by the loop thread. Each turn (`runOnce`) runs three
 * steps in order: queued blocks, then due delayed blocks, then due timers in the current mode,
 * with the hooks after any turn that did work. `run`, `runUntil` and `advance` repeat turns and
 * differ in how they wait. `run` sleeps on the condition variable, `runUntil` waits up to a
 * real-time limit, and `advance` moves a virtual clock from deadline to deadline. `wakeUp` sets
 * `woken_` so that a post made between a turn and the wait is never slept through.
 */
#include "platform/foundation/RunLoop.h"

#include <algorithm>
#include <atomic>

namespace ns {

namespace {

// The one main loop, replaced by tests through setMain(). Its slot is never destroyed: global-queue
// workers may still hand work to the main queue while the process runs its static destructors.
struct MainSlot {
    std::mutex mutex;
    std::shared_ptr<RunLoop> loop;
};

MainSlot& mainSlot() {
    static auto* slot = new MainSlot();
    return *slot;
}

}  // namespace

// A null clock falls back to a monotonic one; the creating thread is the loop's thread until
// another binds it.
RunLoop::RunLoop(std::shared_ptr<Clock> clock)
    : clock_(clock ? std::move(clock) : std::make_shared<MonotonicClock>()),
      thread_(std::this_thread::get_id()) {}

RunLoop::~RunLoop() = default;

RunLoop& RunLoop::main() { return *mainShared(); }

std::shared_ptr<RunLoop> RunLoop::mainShared() {
    auto& slot = mainSlot();
    std::lock_guard lock(slot.mutex);
    // Created on first use, under the slot's lock, so concurrent first callers share one loop.
    if (!slot.loop) slot.loop = std::make_shared<RunLoop>(std::make_shared<MonotonicClock>());
    return slot.loop;
}

void RunLoop::setMain(std::shared_ptr<RunLoop> loop) {
    // Bound before it is published, so that `isMainThread` from this thread is true the moment
    // `main()` answers the new loop.
    if (loop) loop->bindToCurrentThread();
    auto& slot = mainSlot();
    std::lock_guard lock(slot.mutex);
    slot.loop = std::move(loop);
}

// Relaxed ordering suffices: only the id itself is compared, and no other data is published
// through it.
void RunLoop::bindToCurrentThread() { thread_.store(std::this_thread::get_id(), std::memory_order_relaxed); }

bool RunLoop::isCurrentThread() const { return thread_.load(std::memory_order_relaxed) == std::this_thread::get_id(); }

// Asked from any thread: the loop is held while it answers.
bool isMainThread() { return RunLoop::mainShared()->isCurrentThread(); }

void RunLoop::addTimer(const std::shared_ptr<Timer>& timer, RunLoopMode mode) {
    if (!timer || !timer->isValid()) return;
    {
        std::lock_guard lock(mutex_);
        // A zero fire date means none was set: the first firing is one interval from now.
        if (timer->fireDate() == 0) timer->setFireDate(clock_->now() + timer->interval());
        timers_.push_back({timer, mode});
    }
    wakeUp();
}

std::shared_ptr<Timer> RunLoop::scheduleTimer(Nanos interval, bool repeats, Timer::Callback callback,
                                              RunLoopMode mode) {
    auto timer = Timer::create(interval, repeats, std::move(callback));
    // The fire date is set here, so `addTimer` keeps it instead of computing its own.
    timer->setFireDate(clock_->now() + timer->interval());
    addTimer(timer, mode);
    return timer;
}

void RunLoop::perform(Block block) {
    if (!block) return;
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(block));
    }
    wakeUp();
}

void RunLoop::performAfter(Nanos delay, Block block) {
    if (!block) return;
    {
        std::lock_guard lock(mutex_);
        // A negative delay counts as zero. The sequence number keeps blocks that fall due at the
        // same time in posting order.
        delayed_.push_back({clock_->now() + std::max<Nanos>(delay, 0), delayedSeq_++, std::move(block)});
    }
    wakeUp();
}

void RunLoop::setMode(RunLoopMode mode) {
    // Common is only a timer mode, so entering it means Default; timers added in Common match
    // either mode.
    if (mode == RunLoopMode::Common) mode = RunLoopMode::Default;
    mode_ = mode;
    wakeUp();
}

bool RunLoop::modeMatches(RunLoopMode timerMode) const {
    return timerMode == RunLoopMode::Common || timerMode == mode_;
}

void RunLoop::wakeUp() {
    Block handler;
    {
        std::lock_guard lock(mutex_);
        woken_ = true;
        // The handler is copied under the lock and called after it is released. A handler that
        // posts work re-enters `wakeUp` and would otherwise block on the same non-recursive mutex.
        handler = wakeHandler_;
    }
    wake_.notify_all();
    if (handler) handler();
}

void RunLoop::setWakeHandler(Block handler) {
    std::lock_guard lock(mutex_);
    wakeHandler_ = std::move(handler);
}

void RunLoop::stop() {
    stopped_ = true;
    wakeUp();
}

void RunLoop::addTurnHook(Block hook) {
    if (hook) turnHooks_.push_back(std::move(hook));
}

bool RunLoop::hasQueuedWork() const {
    std::lock_guard lock(mutex_);
    return !queue_.empty();
}

bool RunLoop::drainQueue() {
    // Only the blocks queued before this drain run now; blocks they queue wait for the next turn.
    std::deque<Block> batch;
    {
        std::lock_guard lock(mutex_);
        // Swapping empties the queue under the lock, and the batch runs unlocked, so blocks may
        // post to the queue without deadlock.
        batch.swap(queue_);
    }
    for (auto& block : batch) block();
    return !batch.empty();
}

bool RunLoop::runDueDelayed() {
    const Nanos now = clock_->now();
    std::vector<Delayed> due;
    {
        std::lock_guard lock(mutex_);
        // Not-due blocks move to the front in their original order; the due tail is moved out and
        // erased.
        auto split = std::stable_partition(delayed_.begin(), delayed_.end(),
                                           [now](const Delayed& d) { return d.due > now; });
        std::move(split, delayed_.end(), std::back_inserter(due));
        delayed_.erase(split, delayed_.end());
    }
    std::sort(due.begin(), due.end(),
              [](const Delayed& a, const Delayed& b) { return a.due != b.due ? a.due < b.due : a.seq < b.seq; });
    for (auto& d : due) d.block();
    return !due.empty();
}

void RunLoop::prune() {
    std::lock_guard lock(mutex_);
    std::erase_if(timers_, [](const Entry& e) { return !e.timer->isValid(); });
}

bool RunLoop::fireDueTimers() {
    const Nanos now = clock_->now();
    std::vector<std::shared_ptr<Timer>> due;
    {
        // Due timers are collected under the lock and fired without it, so their callbacks can add
        // timers or post work.
        std::lock_guard lock(mutex_);
        for (const auto& e : timers_) {
            if (e.timer->isValid() && modeMatches(e.mode) && e.timer->fireDate() <= now) due.push_back(e.timer);
        }
    }
    std::stable_sort(due.begin(), due.end(),
                     [](const auto& a, const auto& b) { return a->fireDate() < b->fireDate(); });
    for (auto& t : due) {
        // Checked again because an earlier callback in this batch may have invalidated a later
        // timer.
        if (t->isValid()) t->fireScheduled(now);
    }
    prune();
    return !due.empty();
}

bool RunLoop::runOnce() {
    // Whichever thread runs a turn becomes the loop's own thread.
    bindToCurrentThread();
    bool did = drainQueue();
    did |= runDueDelayed();
    did |= fireDueTimers();
    if (did) {
        for (auto& hook : turnHooks_) hook();
    }
    return did;
}

Nanos RunLoop::nextDeadline() const {
    std::lock_guard lock(mutex_);
    // -1 means nothing is pending. Invalid timers and timers of the other mode do not count, but
    // delayed blocks run in every mode and always do.
    Nanos best = -1;
    for (const auto& e : timers_) {
        if (!e.timer->isValid() || !modeMatches(e.mode)) continue;
        const Nanos t = e.timer->fireDate();
        if (best < 0 || t < best) best = t;
    }
    for (const auto& d : delayed_) {
        if (best < 0 || d.due < best) best = d.due;
    }
    return best;
}

void RunLoop::advance(Nanos d) {
    auto* vclock = dynamic_cast<VirtualClock*>(clock_.get());
    // The target is fixed before any work runs; a negative step does nothing but drain.
    const Nanos target = clock_->now() + std::max<Nanos>(d, 0);
    while (runOnce()) {}
    for (;;) {
        const Nanos next = nextDeadline();
        if (next < 0 || next > target) break;
        // With a virtual clock: target 100 and a timer repeating every 30 from 0 sets the clock to
        // 30, 60 and 90, firing once at each. It stops when the next deadline, 120, passes the
        // target, and then sets the clock to 100.
        if (vclock && next > vclock->now()) vclock->set(next);
        while (runOnce()) {}
    }
    if (vclock && vclock->now() < target) vclock->set(target);
    while (runOnce()) {}
}

bool RunLoop::runUntil(const std::function<bool()>& pred, Nanos realTimeout) {
    MonotonicClock real;
    const Nanos deadline = real.now() + realTimeout;
    for (;;) {
        // `pred` is checked after every turn that did work, so it returns as soon as the condition
        // first holds.
        while (runOnce()) {
            if (pred()) return true;
        }
        if (pred()) return true;
        const Nanos left = deadline - real.now();
        if (left <= 0) return pred();
        Nanos wait = left;
        // With a real clock, the wait ends at the next timer or delayed block. A virtual clock
        // never reaches a deadline by waiting, so only posted work or the timeout ends the wait.
        if (!clock_->isVirtual()) {
            const Nanos next = nextDeadline();
            if (next >= 0) wait = std::min(wait, std::max<Nanos>(next - clock_->now(), 0));
        }
        std::unique_lock lock(mutex_);
        // `woken_` or queued work means something was posted since the turn, so it does not wait.
        // The flag is then cleared for the next round.
        if (!woken_ && queue_.empty()) wake_.wait_for(lock, std::chrono::nanoseconds(wait));
        woken_ = false;
    }
}

void RunLoop::run() {
    // Clearing the flag lets a loop that was stopped run again.
    stopped_ = false;
    while (!stopped_) {
        while (!stopped_ && runOnce()) {}
        if (stopped_) break;
        const Nanos next = nextDeadline();
        std::unique_lock lock(mutex_);
        // A wake-up that came after the turns and before the lock is consumed here, and the loop
        // turns again instead of sleeping.
        if (woken_ || !queue_.empty()) {
            woken_ = false;
            continue;
        }
        if (next < 0) {
            // With no deadline it sleeps until woken. The predicate guards against spurious
            // wake-ups.
            wake_.wait(lock, [this] { return woken_ || !queue_.empty(); });
        } else {
            const Nanos wait = next - clock_->now();
            // A wait with no predicate can end early or spuriously; the outer loop runs a turn and
            // computes the wait again.
            if (wait > 0) wake_.wait_for(lock, std::chrono::nanoseconds(wait));
        }
        woken_ = false;
    }
}

}  // namespace ns
