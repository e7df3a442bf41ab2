#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include "platform/foundation/Clock.h"

namespace av {

class AudioBuffer;

// Where playback is, readable from any thread (the video decoder asks it when a picture is due).
// It runs from an anchor at a rate on the loop's clock, or at the audio device's pace once sound
// plays through one, and never passes its limit: the end of the data there is to present. Only
// the engine's main-thread side changes it.
class PlaybackClock {
public:
    explicit PlaybackClock(std::shared_ptr<ns::Clock> clock) : clock_(std::move(clock)) {}

    // Runs from the position on at the rate while running; stands still otherwise.
    void set(ns::Nanos position_ns, bool running, double rate);
    // The position goes no further than this (-1: no limit). A clock held at its old limit goes
    // on from there, not from where it would have been.
    void setLimit(ns::Nanos limit_ns);
    // From now on the device's pace moves the position, continuing from where it is.
    void followAudio(std::shared_ptr<AudioBuffer> audio);
    bool followsAudio() const;
    ns::Nanos position_ns() const;
    // How long, on the loop's clock, until the position reaches pts; nothing while it stands
    // still or its limit lies before pts.
    std::optional<ns::Nanos> timeUntil(ns::Nanos pts_ns) const;

private:
    ns::Nanos unlimitedLocked() const;
    ns::Nanos positionLocked() const;
    void anchorLocked(ns::Nanos position_ns);

    std::shared_ptr<ns::Clock> clock_;
    mutable std::mutex mutex_;  // guards all below
    std::shared_ptr<AudioBuffer> audio_;
    ns::Nanos anchorPosition_ns_ = 0;
    ns::Nanos anchorTime_ns_ = 0;  // on clock_
    bool running_ = false;
    double rate_ = 0;
    ns::Nanos limit_ns_ = -1;
};

}  // namespace av
