/*
 * Packets pass from producer to consumer through a mutex-guarded deque. get blocks on the
 * condition variable until an item arrives or the queue is aborted. Once aborted, put frees
 * incoming packets instead of queuing them.
 */
#include "platform/av/FFmpegPacketQueue.h"

extern "C" {
#include <libavcodec/packet.h>
}

namespace av {

FFmpegPacketQueue::~FFmpegPacketQueue() { flush(); }

void FFmpegPacketQueue::put(AVPacket* packet, std::uint64_t serial) {
    {
        std::lock_guard lock(mutex_);
        if (aborted_) {
            av_packet_free(&packet);
            return;
        }
        items_.push_back({packet, serial});
    }
    // Notifying after the lock is released lets the woken consumer take the mutex at once.
    ready_.notify_one();
}

bool FFmpegPacketQueue::get(Item& item) {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return aborted_ || !items_.empty(); });
    // Abort wins over queued items: get returns false even while packets remain.
    if (aborted_) return false;
    item = items_.front();
    items_.pop_front();
    return true;
}

void FFmpegPacketQueue::flush() {
    std::lock_guard lock(mutex_);
    for (auto& item : items_) av_packet_free(&item.packet);
    items_.clear();
}

void FFmpegPacketQueue::abort() {
    {
        std::lock_guard lock(mutex_);
        aborted_ = true;
    }
    ready_.notify_all();
    flush();
}

std::size_t FFmpegPacketQueue::size() const {
    std::lock_guard lock(mutex_);
    return items_.size();
}

}  // namespace av
