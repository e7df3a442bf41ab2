/*
 * Works out where playback is: the position at the last anchor plus the time passed on the loop's
 * clock times the rate, or the audio buffer's own position once sound is followed, never past the
 * limit. Changes re-anchor under the mutex and restart the followed buffer at that same position.
 */
#include "platform/av/playback/PlaybackClock.h"

#include <algorithm>
#include <cmath>

#include "platform/av/playback/AudioBuffer.h"

namespace av {

void PlaybackClock::anchorLocked(ns::Nanos position_ns) {
    anchorPosition_ns_ = position_ns;
    anchorTime_ns_ = clock_->now();
    if (audio_) {
        audio_->restartAt(position_ns);
        // A pause keeps the speed the sound is stretched to.
        if (rate_ > 0) audio_->setSpeed(rate_);
        audio_->setRunning(running_);
    }
}

void PlaybackClock::set(ns::Nanos position_ns, bool running, double rate) {
    std::lock_guard lock(mutex_);
    running_ = running;
    rate_ = rate;
    anchorLocked(position_ns);
}

void PlaybackClock::setLimit(ns::Nanos limit_ns) {
    std::lock_guard lock(mutex_);
    // A running clock already past the old limit is re-anchored there, so after raising the limit
    // it goes on from 5s rather than jumping to an unlimited 7s.
    if (running_ && limit_ns_ >= 0 && unlimitedLocked() > limit_ns_) anchorLocked(limit_ns_);
    limit_ns_ = limit_ns;
}

void PlaybackClock::followAudio(std::shared_ptr<AudioBuffer> audio) {
    std::lock_guard lock(mutex_);
    // The position is read before the swap, so the hand-over to the device's pace continues
    // without a jump.
    const ns::Nanos position = positionLocked();
    audio_ = std::move(audio);
    anchorLocked(position);
}

bool PlaybackClock::followsAudio() const {
    std::lock_guard lock(mutex_);
    return audio_ != nullptr;
}

ns::Nanos PlaybackClock::unlimitedLocked() const {
    if (!running_) return anchorPosition_ns_;
    if (audio_) return audio_->position_ns();
    // Example: anchored at 2s, 500ms later at rate 2 gives 3s.
    return anchorPosition_ns_ + static_cast<ns::Nanos>(static_cast<double>(clock_->now() - anchorTime_ns_) * rate_);
}

ns::Nanos PlaybackClock::positionLocked() const {
    const ns::Nanos pos = unlimitedLocked();
    return limit_ns_ >= 0 ? std::min(pos, limit_ns_) : pos;
}

ns::Nanos PlaybackClock::position_ns() const {
    std::lock_guard lock(mutex_);
    return positionLocked();
}

std::optional<ns::Nanos> PlaybackClock::timeUntil(ns::Nanos pts_ns) const {
    std::lock_guard lock(mutex_);
    const ns::Nanos pos = positionLocked();
    if (pts_ns <= pos) return 0;
    if (!running_ || !(rate_ > 0) || (limit_ns_ >= 0 && pts_ns > limit_ns_)) return std::nullopt;
    // Rounded up, so a decoder woken after the wait finds the picture due: 1ns to go at rate 2
    // waits 1ns, not 0.
    return static_cast<ns::Nanos>(std::ceil(static_cast<double>(pts_ns - pos) / rate_));
}

}  // namespace av
