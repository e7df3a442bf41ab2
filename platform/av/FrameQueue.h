#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/av/VideoFrame.h"

namespace av {

// Decoded pictures on their way from the decoder thread to the main thread. Each carries the seek
// serial it was decoded under; a seek moves the queue to a new serial, which drops what is stale
// and releases a decoder waiting for room. A full queue whose oldest picture is already
// superseded by a due one drops that picture, so a decoder whose pictures nobody took (no window
// drawing) keeps up with the playback position instead of stalling behind it.
class FrameQueue {
public:
    using Position = std::function<ns::Nanos()>;  // callable from the decoder thread

    FrameQueue(std::size_t capacity, Position position) : capacity_(capacity), position_(std::move(position)) {}

    // Decoder thread: waits while full. Answers false when the frame was dropped (stale serial
    // or the queue was aborted).
    bool push(std::shared_ptr<const VideoFrame> frame, std::uint64_t serial);
    // Main thread: removes every frame due at the position and answers the newest of them, or
    // nothing when none is due yet; with orFirst, the first one when none is due (the picture
    // to show before playback has begun).
    std::shared_ptr<const VideoFrame> takeDue(ns::Nanos position_ns, bool orFirst = false);
    void setSerial(std::uint64_t serial);
    void abort();
    std::size_t size() const;

private:
    struct Entry {
        std::shared_ptr<const VideoFrame> frame;
        std::uint64_t serial;
    };

    bool oldestSuperseded() const;

    const std::size_t capacity_;
    const Position position_;
    mutable std::mutex mutex_;  // guards all below
    std::condition_variable room_;
    std::deque<Entry> frames_;
    std::uint64_t serial_ = 0;
    bool aborted_ = false;
};

}  // namespace av
