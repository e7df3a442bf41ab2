#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/av/Time.h"
#include "platform/av/TimeRange.h"
#include "platform/av/VideoFrame.h"
#include "platform/foundation/URL.h"

namespace av {

// What the player needs of a decoder: one engine plays one item. It starts loading as soon as it
// is made, reports through its events and is driven (rate, seek) from the main thread. Events
// always arrive on the main queue, never synchronously from a call into the engine; after the
// engine is destroyed none arrives.
class MediaEngine {
public:
    struct Events {
        std::function<void(Time duration)> ready;
        std::function<void(std::string error)> failed;
        std::function<void(std::vector<TimeRange> ranges)> loadedTimeRanges;
        std::function<void(bool bufferEmpty, bool likelyToKeepUp)> bufferState;
        std::function<void()> playedToEnd;
    };
    using Factory = std::function<std::unique_ptr<MediaEngine>(const ns::URL& url, Events events)>;

    virtual ~MediaEngine() = default;

    // 0 pauses, 1 plays at normal speed; a rate set before the item is ready applies once it is.
    virtual void setRate(double rate) = 0;
    // The playback position, read on the main thread.
    virtual Time currentTime() const = 0;
    // Moves the position; landed runs on the main queue once the position is there. A later seek
    // replaces an earlier one, whose landed callback then never runs.
    virtual void seek(Time target, std::function<void()> landed) = 0;
    // Stops reading the source; nothing more is loaded or reported.
    virtual void cancelLoading() = 0;
    // The newest picture due at the playback position, or nothing before the first one. The
    // main loop's now is passed for engines that follow the run-loop clock.
    virtual std::shared_ptr<const VideoFrame> videoFrame(ns::Nanos now) = 0;

    // The engine new players make for their items: the FFmpeg engine unless a test installs
    // another. Answers the factory it replaced.
    static Factory setFactory(Factory factory);
    static std::unique_ptr<MediaEngine> make(const ns::URL& url, Events events);
};

}  // namespace av
