/*
 * Bounded hand-off of decoded pictures from a producer thread to a consumer. push waits for room,
 * or evicts an oldest picture that is already superseded. takeDue drains everything due at a
 * position. setSerial and abort empty the queue and wake a waiting push through room_, so it
 * rechecks and gives up.
 */
#include "platform/av/FrameQueue.h"

#include <chrono>

namespace av {

bool FrameQueue::oldestSuperseded() const {
    // The caller holds mutex_. For example, with pictures at 40 and 80 ms and the position at 90
    // ms, the 40 ms one could never be shown, so it may go.
    return frames_.size() >= 2 && position_ && frames_[1].frame->pts_ns <= position_();
}

bool FrameQueue::push(std::shared_ptr<const VideoFrame> frame, std::uint64_t serial) {
    std::unique_lock lock(mutex_);
    while (!aborted_ && serial == serial_ && frames_.size() >= capacity_) {
        if (oldestSuperseded()) {
            frames_.pop_front();
            break;
        }
        // The position moves without telling anyone: look again shortly.
        room_.wait_for(lock, std::chrono::milliseconds(10));
    }
    // Checked again after the wait: a seek or abort that happened during the wait drops this
    // frame.
    if (aborted_ || serial != serial_) return false;
    frames_.push_back({std::move(frame), serial});
    return true;
}

std::shared_ptr<const VideoFrame> FrameQueue::takeDue(ns::Nanos position_ns, bool orFirst) {
    std::shared_ptr<const VideoFrame> newest;
    {
        std::lock_guard lock(mutex_);
        // With orFirst and nothing due, exactly one frame is taken, because newest is set after
        // the first pop.
        while (!frames_.empty() && (frames_.front().frame->pts_ns <= position_ns || (orFirst && !newest))) {
            newest = std::move(frames_.front().frame);
            frames_.pop_front();
        }
    }
    // Notified outside the lock, so a woken push does not block straight away on mutex_.
    if (newest) room_.notify_all();
    return newest;
}

void FrameQueue::setSerial(std::uint64_t serial) {
    {
        std::lock_guard lock(mutex_);
        serial_ = serial;
        frames_.clear();
    }
    room_.notify_all();
}

void FrameQueue::abort() {
    {
        std::lock_guard lock(mutex_);
        aborted_ = true;
        frames_.clear();
    }
    room_.notify_all();
}

std::size_t FrameQueue::size() const {
    std::lock_guard lock(mutex_);
    return frames_.size();
}

}  // namespace av
