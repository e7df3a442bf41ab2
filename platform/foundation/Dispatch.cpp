#include "platform/foundation/Dispatch.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <thread>
#include <vector>

#include "platform/foundation/RunLoop.h"

namespace ns::dispatch {

namespace {

// Worker threads of the global queues. They live for the whole process; the pool is the
// platform's own shared facility, like the phone's.
class Pool {
public:
    static Pool& shared() {
        static Pool* pool = new Pool();  // never destroyed: workers may outlive static teardown
        return *pool;
    }

    void submit(Priority p, Block block) {
        {
            std::lock_guard lock(mutex_);
            queues_[static_cast<size_t>(p)].push_back(std::move(block));
            ++pending_;
        }
        work_.notify_one();
    }

    void waitIdle() {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return pending_ == 0; });
    }

    bool waitIdle(Nanos timeout) {
        std::unique_lock lock(mutex_);
        return idle_.wait_for(lock, std::chrono::nanoseconds(std::max<Nanos>(timeout, 0)), [this] { return pending_ == 0; });
    }

    // At process exit: blocks not yet started are dropped, as when the phone ends an app, and the
    // ones running get a moment to finish before libraries and static objects are torn down
    // under them.
    void quiesce() {
        std::unique_lock lock(mutex_);
        closing_ = true;
        for (auto& q : queues_) {
            pending_ -= q.size();
            q.clear();
        }
        idle_.notify_all();
        idle_.wait_for(lock, std::chrono::seconds(5), [this] { return pending_ == 0; });
    }

private:
    Pool() {
        const unsigned n = std::clamp(std::thread::hardware_concurrency(), 2u, 4u);
        // The first worker starts the others: a thread takes a while to make, and the first
        // caller is the main thread at launch.
        std::thread([this, n] {
            for (unsigned i = 1; i < n; ++i) std::thread([this] { loop(); }).detach();
            loop();
        }).detach();
        std::atexit([] { shared().quiesce(); });
    }

    void loop() {
        for (;;) {
            Block block;
            {
                std::unique_lock lock(mutex_);
                work_.wait(lock, [this] { return !closing_ && anyQueued(); });
                for (auto& q : queues_) {
                    if (!q.empty()) {
                        block = std::move(q.front());
                        q.pop_front();
                        break;
                    }
                }
            }
            block();
            {
                std::lock_guard lock(mutex_);
                if (--pending_ == 0) idle_.notify_all();
            }
        }
    }

    bool anyQueued() const {
        return std::any_of(queues_.begin(), queues_.end(), [](const auto& q) { return !q.empty(); });
    }

    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable idle_;
    std::array<std::deque<Block>, 4> queues_;
    size_t pending_ = 0;  // queued plus running
    bool closing_ = false;
};

}  // namespace

// The loop is held for the whole call: a test may replace the main loop and let the old one go
// while a worker is still waking it.
void mainAsync(Block block) { RunLoop::mainShared()->perform(std::move(block)); }

void after(Nanos delay, Block block) { RunLoop::mainShared()->performAfter(delay, std::move(block)); }

void globalAsync(Priority priority, Block block) {
    if (block) Pool::shared().submit(priority, std::move(block));
}

void globalThenMain(Priority priority, Block work, Block onMain) {
    globalAsync(priority, [work = std::move(work), onMain = std::move(onMain)]() mutable {
        if (work) work();
        mainAsync(std::move(onMain));
    });
}

void waitForGlobalIdle() { Pool::shared().waitIdle(); }

bool waitForGlobalIdle(Nanos timeout) { return Pool::shared().waitIdle(timeout); }

}  // namespace ns::dispatch
