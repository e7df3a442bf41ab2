#pragma once

#include <memory>
#include <mutex>

#include "platform/foundation/Clock.h"

namespace av {

class AudioBuffer;

// Where playback is, readable from any thread (the decoder uses it to drop pictures that are
// already late). It follows the audio device once one plays the sound, else the loop's clock.
// Only the engine's main-thread side changes it.
class PlaybackClock {
public:
    explicit PlaybackClock(std::shared_ptr<ns::Clock> clock) : clock_(std::move(clock)) {}

    // Runs from the position on at the rate while running; stands still otherwise.
    void set(ns::Nanos position_ns, bool running, double rate);
    void setEnd(ns::Nanos end_ns);
    void followAudio(std::shared_ptr<AudioBuffer> audio);
    bool followsAudio() const;
    ns::Nanos position_ns() const;

private:
    std::shared_ptr<ns::Clock> clock_;
    mutable std::mutex mutex_;  // guards all below
    std::shared_ptr<AudioBuffer> audio_;
    ns::Nanos anchorPosition_ns_ = 0;
    ns::Nanos anchorTime_ns_ = 0;  // on clock_
    bool running_ = false;
    double rate_ = 0;
    ns::Nanos end_ns_ = -1;  // -1: no end known
};

}  // namespace av
