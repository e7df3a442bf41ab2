#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

struct AVPacket;

namespace av {

// Compressed packets from the demuxer thread to one decoder thread, each with the seek serial it
// was read under. A null packet marks the end of the stream for that serial.
class FFmpegPacketQueue {
public:
    struct Item {
        AVPacket* packet = nullptr;  // owned by whoever holds the item
        std::uint64_t serial = 0;
    };

    FFmpegPacketQueue() = default;
    ~FFmpegPacketQueue();
    FFmpegPacketQueue(const FFmpegPacketQueue&) = delete;
    FFmpegPacketQueue& operator=(const FFmpegPacketQueue&) = delete;

    // Takes ownership of the packet (null for the end marker).
    void put(AVPacket* packet, std::uint64_t serial);
    // Waits for an item; false once aborted.
    bool get(Item& item);
    // Frees every queued packet.
    void flush();
    void abort();
    std::size_t size() const;

private:
    mutable std::mutex mutex_;  // guards items_ and aborted_
    std::condition_variable ready_;
    std::deque<Item> items_;
    bool aborted_ = false;
};

}  // namespace av
