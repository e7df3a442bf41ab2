/*
 * Hands packets from the demuxer to a decoder under one mutex: put appends and wakes a waiting
 * get, get blocks until an item or abort, and running byte and duration totals feed hasEnough and
 * bytes. Once aborted or discarding, the queue frees incoming packets and always reports enough.
 */
#include "platform/av/playback/FFmpegPacketQueue.h"

extern "C" {
#include <libavcodec/packet.h>
}

namespace av {

namespace {

constexpr std::size_t kEnoughPackets = 25;
constexpr ns::Nanos kEnoughDuration_ns = ns::kNanosPerSecond;

// A null end marker counts as zero bytes.
std::size_t sizeOf(const AVPacket* packet) { return packet ? static_cast<std::size_t>(packet->size) : 0; }

}  // namespace

FFmpegPacketQueue::~FFmpegPacketQueue() { flush(); }

void FFmpegPacketQueue::put(AVPacket* packet, std::uint64_t serial, ns::Nanos duration_ns) {
    {
        std::lock_guard lock(mutex_);
        // The packet is freed here, so ownership passes to the queue in every case.
        if (aborted_ || discarding_) {
            av_packet_free(&packet);
            return;
        }
        // Unknown or negative lengths count as zero, so the totals never shrink below what was
        // added.
        const ns::Nanos length = duration_ns > 0 ? duration_ns : 0;
        items_.push_back({{packet, serial}, length});
        bytes_ += sizeOf(packet);
        duration_ns_ += length;
    }
    ready_.notify_one();
}

bool FFmpegPacketQueue::get(Item& item) {
    {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return aborted_ || !items_.empty(); });
        if (aborted_) return false;
        // The caller now owns the packet; the entry's own length is subtracted.
        item = items_.front().item;
        duration_ns_ -= items_.front().duration_ns;
        items_.pop_front();
        bytes_ -= sizeOf(item.packet);
    }
    if (taken_) taken_();
    return true;
}

void FFmpegPacketQueue::clearLocked() {
    for (auto& entry : items_) av_packet_free(&entry.item.packet);
    items_.clear();
    bytes_ = 0;
    duration_ns_ = 0;
}

void FFmpegPacketQueue::flush() {
    std::lock_guard lock(mutex_);
    clearLocked();
}

void FFmpegPacketQueue::abort() {
    {
        std::lock_guard lock(mutex_);
        aborted_ = true;
        clearLocked();
    }
    // Every waiting get wakes and returns false.
    ready_.notify_all();
}

void FFmpegPacketQueue::discard() {
    std::lock_guard lock(mutex_);
    discarding_ = true;
    clearLocked();
}

bool FFmpegPacketQueue::hasEnough() const {
    std::lock_guard lock(mutex_);
    if (aborted_ || discarding_) return true;
    // A queued end marker means nothing more comes for this serial.
    if (!items_.empty() && items_.back().item.packet == nullptr) return true;
    // Both must hold: 30 packets spanning half a second are not enough.
    return items_.size() >= kEnoughPackets && duration_ns_ >= kEnoughDuration_ns;
}

std::size_t FFmpegPacketQueue::bytes() const {
    std::lock_guard lock(mutex_);
    return bytes_;
}

}  // namespace av
