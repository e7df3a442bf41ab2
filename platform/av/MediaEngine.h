#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/av/PresentationSize.h"
#include "platform/av/Time.h"
#include "platform/av/TimeRange.h"
#include "platform/av/VideoPicture.h"
#include "platform/foundation/URL.h"

namespace av {

// What the player needs of a decoder: one engine plays one item. It starts loading as soon as it
// is made, reports through its events and is driven (rate, seek) from the main thread. Events
// always arrive on the main queue, never synchronously from a call into the engine; after the
// engine is destroyed none arrives, and destroying it never waits on its source.
class MediaEngine {
public:
    struct Events {
        std::function<void(Time duration, PresentationSize size)> ready;
        // The item cannot be played (before ready), or can no longer be played on (after ready:
        // the input broke off where playback has now arrived). Nothing follows a failure.
        std::function<void(std::string error)> failed;
        std::function<void(std::vector<TimeRange> ranges)> loadedTimeRanges;
        // Empty: playback has caught up with the data and waits for more (time stands still).
        std::function<void(bool bufferEmpty, bool likelyToKeepUp)> bufferState;
        // Only when the position has reached the item's real end.
        std::function<void()> playedToEnd;
    };
    using Factory = std::function<std::unique_ptr<MediaEngine>(const ns::URL& url, Events events)>;

    virtual ~MediaEngine() = default;

    // 0 pauses, 1 plays at normal speed; a rate set before the item is ready applies once it is.
    virtual void setRate(double rate) = 0;
    // The playback position, read on the main thread.
    virtual Time currentTime() const = 0;
    // Moves the position; landed runs on the main queue once the seek is over: reached is true
    // when the position is at the target, false when the input could not go there and playback
    // goes on from where it could. A later seek replaces an earlier one, whose landed callback
    // then never runs.
    virtual void seek(Time target, std::function<void(bool reached)> landed) = 0;
    // Stops reading the source; nothing more is loaded or reported.
    virtual void cancelLoading() = 0;
    // The newest picture due at the playback position, or nothing before the first one. The
    // main loop's now is passed for engines that follow the run-loop clock.
    virtual std::shared_ptr<const VideoPicture> videoFrame(ns::Nanos now) = 0;
    // When, on the main loop's clock, videoFrame() will answer a newer picture than it did last:
    // nothing while none is coming (paused, waiting for data, at the end), so the window can
    // sleep until then; now when one is coming but its time is not known yet.
    virtual std::optional<ns::Nanos> nextVideoFrameDue(ns::Nanos now) = 0;

    // The engine new players make for their items: the FFmpeg engine unless a test installs
    // another. Answers the factory it replaced.
    static Factory setFactory(Factory factory);
    static std::unique_ptr<MediaEngine> make(const ns::URL& url, Events events);
};

}  // namespace av
