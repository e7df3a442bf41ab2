#include "platform/av/playback/FrameQueue.h"

#include <chrono>

#include "platform/av/playback/PlaybackClock.h"

namespace av {

bool FrameQueue::oldestSupersededLocked() const {
    return entries_.size() >= 2 && clock_ && entries_[1].picture->pts_ns <= clock_->position_ns();
}

void FrameQueue::waitForRoomLocked(std::unique_lock<std::mutex>& lock) {
    // Sleep until the second picture is due (the first one is superseded then), or for good
    // while the clock stands still; taking, a seek, a new clock or an abort wake it earlier.
    const auto until = clock_ && entries_.size() >= 2 ? clock_->timeUntil(entries_[1].picture->pts_ns) : std::nullopt;
    if (until) {
        room_.wait_for(lock, std::chrono::nanoseconds(*until));
    } else {
        room_.wait(lock);
    }
}

bool FrameQueue::push(std::shared_ptr<const VideoPicture> picture, std::uint64_t serial) {
    std::unique_lock lock(mutex_);
    while (!aborted_ && serial == serial_ && entries_.size() >= capacity_) {
        if (oldestSupersededLocked()) {
            entries_.pop_front();
            break;
        }
        waitForRoomLocked(lock);
    }
    if (aborted_ || serial != serial_) return false;
    entries_.push_back({std::move(picture), serial});
    return true;
}

std::shared_ptr<const VideoPicture> FrameQueue::takeDue(ns::Nanos position_ns, bool orFirst) {
    std::shared_ptr<const VideoPicture> newest;
    {
        std::lock_guard lock(mutex_);
        while (!entries_.empty() && (entries_.front().picture->pts_ns <= position_ns || (orFirst && !newest))) {
            newest = std::move(entries_.front().picture);
            entries_.pop_front();
        }
    }
    if (newest) room_.notify_all();
    return newest;
}

std::optional<ns::Nanos> FrameQueue::nextPts() const {
    std::lock_guard lock(mutex_);
    if (entries_.empty()) return std::nullopt;
    return entries_.front().picture->pts_ns;
}

void FrameQueue::setSerial(std::uint64_t serial) {
    {
        std::lock_guard lock(mutex_);
        serial_ = serial;
        entries_.clear();
    }
    room_.notify_all();
}

void FrameQueue::clockChanged() {
    {
        // Taken so a decoder between its look at the clock and its wait cannot miss the news.
        std::lock_guard lock(mutex_);
    }
    room_.notify_all();
}

void FrameQueue::abort() {
    {
        std::lock_guard lock(mutex_);
        aborted_ = true;
        entries_.clear();
    }
    room_.notify_all();
}

std::size_t FrameQueue::size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

}  // namespace av
