#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/av/VideoPicture.h"

namespace av {

class PlaybackClock;

// Decoded pictures on their way from the decoder thread to the main thread. Each carries the seek
// serial it was decoded under; a seek moves the queue to a new serial, which drops what is stale
// and releases a decoder waiting for room. A full queue whose oldest picture is already
// superseded by a due one drops that picture, so a decoder whose pictures nobody takes (no window
// drawing) keeps up with the playback position instead of stalling behind it. The decoder sleeps
// until there is room: until a picture is taken, the serial changes, or the clock (which it asks
// when the next picture is due) makes one superseded.
class FrameQueue {
public:
    FrameQueue(std::size_t capacity, std::shared_ptr<const PlaybackClock> clock)
        : capacity_(capacity), clock_(std::move(clock)) {}

    // Decoder thread: waits while full. Answers false when the picture was dropped (stale serial
    // or the queue was aborted).
    bool push(std::shared_ptr<const VideoPicture> picture, std::uint64_t serial);
    // Main thread: removes every picture due at the position and answers the newest of them, or
    // nothing when none is due yet; with orFirst, the first one when none is due (the picture
    // to show before playback has begun).
    std::shared_ptr<const VideoPicture> takeDue(ns::Nanos position_ns, bool orFirst = false);
    // Main thread: when the oldest picture waiting is due, nothing while none waits.
    std::optional<ns::Nanos> nextPts() const;
    void setSerial(std::uint64_t serial);
    // Main thread, after the clock was set anew: a waiting decoder looks again when it is due.
    void clockChanged();
    void abort();
    std::size_t size() const;

private:
    struct Entry {
        std::shared_ptr<const VideoPicture> picture;
        std::uint64_t serial;
    };

    bool oldestSupersededLocked() const;
    void waitForRoomLocked(std::unique_lock<std::mutex>& lock);

    const std::size_t capacity_;
    const std::shared_ptr<const PlaybackClock> clock_;
    mutable std::mutex mutex_;  // guards all below
    std::condition_variable room_;
    std::deque<Entry> entries_;
    std::uint64_t serial_ = 0;
    bool aborted_ = false;
};

}  // namespace av
