/*
 * Keeps one process-wide registry of background tasks: begin hands out increasing identifiers and
 * stores each expiration handler, end drops it, and both append to a history that tests read.
 * expireAll calls the stored handlers, which end their own tasks.
 */
#include "platform/ui/BackgroundTasks.h"

namespace ui {

BackgroundTasks& BackgroundTasks::shared() {
    static BackgroundTasks tasks;
    return tasks;
}

BackgroundTaskIdentifier BackgroundTasks::beginBackgroundTaskWithExpirationHandler(std::function<void()> handler) {
    // Identifiers start at 1 and keep counting across reset, so none is reused and none equals
    // kBackgroundTaskInvalid.
    const BackgroundTaskIdentifier identifier = next_++;
    running_[identifier] = std::move(handler);
    history_.push_back({true, identifier});
    return identifier;
}

void BackgroundTasks::endBackgroundTask(BackgroundTaskIdentifier identifier) {
    if (running_.erase(identifier)) history_.push_back({false, identifier});
}

void BackgroundTasks::expireAll() {
    // Handlers end their tasks, so they run from a copy.
    const auto expiring = running_;
    // The count check skips a task that an earlier handler already ended.
    for (const auto& [identifier, handler] : expiring)
        if (handler && running_.count(identifier)) handler();
}

std::vector<BackgroundTaskIdentifier> BackgroundTasks::runningTasks() const {
    std::vector<BackgroundTaskIdentifier> ids;
    for (const auto& entry : running_) ids.push_back(entry.first);
    return ids;
}

void BackgroundTasks::reset() {
    running_.clear();
    history_.clear();
}

}  // namespace ui
