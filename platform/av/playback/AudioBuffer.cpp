/*
 * Holds decoded, interleaved 16-bit audio in timestamped chunks between a producer, which pushes
 * and blocks while enough is buffered, and an audio callback, which pulls frames. The pull side
 * keeps a clock, base_ns_ plus played_ns_. It plays silence until an early chunk is due and skips
 * into a late one. Serials drop chunks from before a seek, restartAt resets the clock, and abort
 * wakes and rejects every waiting producer.
 */
#include "platform/av/playback/AudioBuffer.h"

#include <algorithm>
#include <cstring>

namespace av {

bool AudioBuffer::push(std::vector<std::int16_t> interleaved, ns::Nanos pts_ns, std::uint64_t serial, double tempo) {
    std::unique_lock lock(mutex_);
    // Waits for room, a serial change or an abort; a push carrying an old serial is dropped, so
    // stale audio never lands after a seek.
    room_.wait(lock, [&] { return aborted_ || serial != serial_ || buffered_ns() < capacity_ns_; });
    if (aborted_ || serial != serial_) return false;
    chunks_.push_back({std::move(interleaved), pts_ns, tempo, 0});
    return true;
}

ns::Nanos AudioBuffer::mediaNanos(std::int64_t frames, double tempo) const {
    // Frames played at a tempo cover that many times their duration in media time: 48000 frames at
    // 48 kHz and tempo 1.5 cover 1.5 s.
    return static_cast<ns::Nanos>(static_cast<double>(framesToNanos(frames)) * tempo);
}

std::int64_t AudioBuffer::framesFor(ns::Nanos media_ns, double tempo) const {
    // Inverse of mediaNanos: media time divided by tempo gives output time, then frames at the
    // sample rate.
    return static_cast<std::int64_t>(static_cast<double>(media_ns) / tempo * sampleRate_ / ns::kNanosPerSecond);
}

ns::Nanos AudioBuffer::buffered_ns() const {
    std::int64_t frames = 0;
    // Only frames not yet played count toward capacity.
    for (const auto& c : chunks_) frames += static_cast<std::int64_t>(c.samples.size() / kChannels - c.offsetFrames);
    return framesToNanos(frames);
}

void AudioBuffer::pull(std::int16_t* out, int frames) {
    // Silence is written first, so any part not filled below plays quiet.
    std::memset(out, 0, sizeof(std::int16_t) * static_cast<std::size_t>(frames) * kChannels);
    std::unique_lock lock(mutex_);
    // While paused or aborted the clock does not advance.
    if (!running_ || aborted_) return;
    const ns::Nanos slack_ns = ns::millis(40);
    int written = 0;
    while (written < frames && !chunks_.empty()) {
        Chunk& chunk = chunks_.front();
        const std::int64_t chunkFrames = static_cast<std::int64_t>(chunk.samples.size() / kChannels);
        const ns::Nanos at_ns = chunk.pts_ns + mediaNanos(static_cast<std::int64_t>(chunk.offsetFrames), chunk.tempo);
        const ns::Nanos want_ns = base_ns_ + played_ns_;
        // Early by more than 40 ms: the gap is filled with silence at the playback speed, at least
        // one frame and no more than remains.
        if (at_ns > want_ns + slack_ns) {
            // Not due yet: silence until it is.
            const auto n = std::clamp<std::int64_t>(framesFor(at_ns - want_ns, speed_), 1, frames - written);
            written += static_cast<int>(n);
            played_ns_ += mediaNanos(n, speed_);
            continue;
        }
        if (at_ns + slack_ns < want_ns) {
            // Late: skip ahead to the clock.
            const auto skip = std::max<std::int64_t>(1, framesFor(want_ns - at_ns, chunk.tempo));
            chunk.offsetFrames = static_cast<std::size_t>(std::min<std::int64_t>(chunkFrames, static_cast<std::int64_t>(chunk.offsetFrames) + skip));
        } else {
            // Within the slack the chunk plays as it is, as much of it as fits.
            const auto n = std::min<std::int64_t>(frames - written, chunkFrames - static_cast<std::int64_t>(chunk.offsetFrames));
            std::memcpy(out + static_cast<std::size_t>(written) * kChannels,
                        chunk.samples.data() + chunk.offsetFrames * kChannels,
                        sizeof(std::int16_t) * static_cast<std::size_t>(n) * kChannels);
            written += static_cast<int>(n);
            chunk.offsetFrames += static_cast<std::size_t>(n);
            played_ns_ += mediaNanos(n, chunk.tempo);
        }
        // A finished chunk is dropped and the loop moves to the next.
        if (static_cast<std::int64_t>(chunk.offsetFrames) >= chunkFrames) chunks_.pop_front();
    }
    // With nothing to play, time runs on at the speed.
    played_ns_ += mediaNanos(frames - written, speed_);
    lock.unlock();
    // Notified after unlocking so that a woken producer can take the mutex at once; pulling has
    // freed room.
    room_.notify_all();
}

void AudioBuffer::setSerial(std::uint64_t serial) {
    {
        std::lock_guard lock(mutex_);
        serial_ = serial;
        // Clearing under the lock drops the old serial's chunks, and the notify wakes pushers so
        // they see the change.
        chunks_.clear();
    }
    room_.notify_all();
}

void AudioBuffer::restartAt(ns::Nanos position_ns) {
    std::lock_guard lock(mutex_);
    base_ns_ = position_ns;
    // The clock restarts from the new position with nothing played.
    played_ns_ = 0;
}

void AudioBuffer::setSpeed(double speed) {
    std::lock_guard lock(mutex_);
    // Non-positive speeds are ignored.
    if (speed > 0) speed_ = speed;
}

double AudioBuffer::speed() const {
    std::lock_guard lock(mutex_);
    return speed_;
}

void AudioBuffer::setRunning(bool running) {
    std::function<void()> hook;
    {
        std::lock_guard lock(mutex_);
        if (running_ == running) return;
        running_ = running;
        hook = runningHook_;
    }
    // The hook is copied under the lock and called outside it, so it may call back into this
    // buffer without deadlocking.
    if (hook) hook();
}

bool AudioBuffer::isRunning() const {
    std::lock_guard lock(mutex_);
    return running_;
}

void AudioBuffer::setRunningHook(std::function<void()> hook) {
    std::lock_guard lock(mutex_);
    runningHook_ = std::move(hook);
}

ns::Nanos AudioBuffer::position_ns() const {
    std::lock_guard lock(mutex_);
    return base_ns_ + played_ns_;
}

void AudioBuffer::abort() {
    {
        std::lock_guard lock(mutex_);
        // From now on pushes return false and pulls give silence.
        aborted_ = true;
        chunks_.clear();
    }
    room_.notify_all();
}

}  // namespace av
