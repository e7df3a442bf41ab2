#pragma once

#include <functional>
#include <map>
#include <vector>

namespace ui {

using BackgroundTaskIdentifier = unsigned long;
constexpr BackgroundTaskIdentifier kBackgroundTaskInvalid = 0;

// Work the app asked to finish after it leaves the screen. The desktop never suspends the app,
// so the tasks are kept until they are ended or their time is declared over (expireAll).
// Main thread only.
class BackgroundTasks {
public:
    static BackgroundTasks& shared();

    BackgroundTaskIdentifier beginBackgroundTaskWithExpirationHandler(std::function<void()> handler);
    // Ending an unknown or already ended task does nothing.
    void endBackgroundTask(BackgroundTaskIdentifier identifier);
    // The granted time has run out: the handler of every running task runs, oldest first.
    void expireAll();

    std::vector<BackgroundTaskIdentifier> runningTasks() const;
    struct Event {
        bool began;  // false: ended
        BackgroundTaskIdentifier identifier;
        bool operator==(const Event&) const = default;
    };
    const std::vector<Event>& history() const { return history_; }
    // Tests start from no tasks and no history.
    void reset();

private:
    BackgroundTaskIdentifier next_ = 1;
    std::map<BackgroundTaskIdentifier, std::function<void()>> running_;
    std::vector<Event> history_;
};

}  // namespace ui
