/*
 * Position is an anchor plus the clock time elapsed since it, scaled by the rate. While running
 * with audio attached, the audio buffer supplies the position. Any known end caps the result.
 */
#include "platform/av/PlaybackClock.h"

#include <algorithm>

#include "platform/av/AudioBuffer.h"

namespace av {

void PlaybackClock::set(ns::Nanos position_ns, bool running, double rate) {
    std::lock_guard lock(mutex_);
    anchorPosition_ns_ = position_ns;
    // Re-anchoring: set at 10 s with rate 2, then 0.5 s later on clock_, the position reads 11 s.
    anchorTime_ns_ = clock_->now();
    running_ = running;
    rate_ = rate;
    if (audio_) {
        audio_->restartAt(position_ns);
        // The audio is restarted as well, so both sources agree after a seek or a pause.
        audio_->setRunning(running);
    }
}

void PlaybackClock::setEnd(ns::Nanos end_ns) {
    std::lock_guard lock(mutex_);
    end_ns_ = end_ns;
}

void PlaybackClock::followAudio(std::shared_ptr<AudioBuffer> audio) {
    std::lock_guard lock(mutex_);
    audio_ = std::move(audio);
}

bool PlaybackClock::followsAudio() const {
    std::lock_guard lock(mutex_);
    return audio_ != nullptr;
}

ns::Nanos PlaybackClock::position_ns() const {
    std::lock_guard lock(mutex_);
    ns::Nanos pos = anchorPosition_ns_;
    if (running_) {
        pos = audio_ ? audio_->position_ns()
                     : anchorPosition_ns_ + static_cast<ns::Nanos>(static_cast<double>(clock_->now() - anchorTime_ns_) * rate_);
    }
    // An end_ns_ of -1 means no cap.
    return end_ns_ >= 0 ? std::min(pos, end_ns_) : pos;
}

}  // namespace av
