#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

#include "platform/foundation/Clock.h"

struct AVPacket;

namespace av {

// Compressed packets from the demuxer thread to one decoder thread, each with the seek serial it
// was read under. A null packet marks the end of the stream for that serial. The queue keeps
// count of what it holds, so the demuxer reads only while a decoder needs more, and tells the
// demuxer (through the taken callback) whenever a decoder has taken a packet.
class FFmpegPacketQueue {
public:
    struct Item {
        AVPacket* packet = nullptr;  // owned by whoever holds the item
        std::uint64_t serial = 0;
    };

    // taken runs on the decoder's thread after each take, outside the queue's lock.
    explicit FFmpegPacketQueue(std::function<void()> taken = nullptr) : taken_(std::move(taken)) {}
    ~FFmpegPacketQueue();
    FFmpegPacketQueue(const FFmpegPacketQueue&) = delete;
    FFmpegPacketQueue& operator=(const FFmpegPacketQueue&) = delete;

    // Takes ownership of the packet (null for the end marker); duration_ns is its length.
    void put(AVPacket* packet, std::uint64_t serial, ns::Nanos duration_ns = 0);
    // Waits for an item; false once aborted.
    bool get(Item& item);
    // Frees every queued packet.
    void flush();
    void abort();
    // Nobody decodes this stream: packets are freed as they come and the queue never asks for more.
    void discard();

    // Whether the decoder has enough in hand to go on with: a second of the stream and a few
    // dozen packets, as ffplay keeps, or the end marker, or nobody to decode.
    bool hasEnough() const;
    std::size_t bytes() const;

private:
    struct Entry {
        Item item;
        ns::Nanos duration_ns;
    };

    void clearLocked();

    const std::function<void()> taken_;
    mutable std::mutex mutex_;  // guards all below
    std::condition_variable ready_;
    std::deque<Entry> items_;
    std::size_t bytes_ = 0;
    ns::Nanos duration_ns_ = 0;
    bool aborted_ = false;
    bool discarding_ = false;
};

}  // namespace av
