#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/av/MediaEngine.h"

namespace av {

class AudioBuffer;
class AudioSink;
class FFmpegPipeline;
class FrameQueue;
class PlaybackClock;

// Plays a file or an http(s) stream with FFmpeg. The pipeline's threads demux and decode; this
// object, on the main thread, keeps the playback state and the clock: the audio device's pace
// while sound plays through it, else the main loop's clock.
class FFmpegEngine : public MediaEngine {
public:
    struct Options {
        bool audio = true;  // try the system's output device
    };

    FFmpegEngine(const ns::URL& url, Events events, Options options);
    FFmpegEngine(const ns::URL& url, Events events) : FFmpegEngine(url, std::move(events), Options{}) {}
    ~FFmpegEngine() override;

    void setRate(double rate) override;
    Time currentTime() const override;
    void seek(Time target, std::function<void()> landed) override;
    void cancelLoading() override;
    std::shared_ptr<const VideoFrame> videoFrame(ns::Nanos now) override;

    // Whether the clock follows the audio device (false: the main loop's clock).
    bool usesAudioClock() const;

private:
    void post(std::function<void(FFmpegEngine&)> step);
    void opened(ns::Nanos duration_ns, bool hasAudio);
    void loaded(ns::Nanos start_ns, ns::Nanos end_ns, bool atEnd);
    void landed(std::uint64_t serial);
    ns::Nanos position_ns() const;
    ns::Nanos end_ns() const;
    bool running() const;
    // Hands the current state to the clock, anchored at the position it has now.
    void updateClock();
    void rescheduleEnd();
    void checkEnd(std::uint64_t generation);

    Events events_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // posted steps hold it weakly
    std::shared_ptr<PlaybackClock> clock_;
    std::shared_ptr<FrameQueue> frames_;
    std::shared_ptr<AudioBuffer> audio_;
    std::unique_ptr<AudioSink> sink_;
    std::unique_ptr<FFmpegPipeline> pipeline_;

    // Main thread only.
    bool ready_ = false;
    bool stopped_ = false;  // failed or cancelled: nothing more is reported
    bool ended_ = false;
    bool seeking_ = false;
    double rate_ = 0;
    ns::Nanos duration_ns_ = -1;   // -1 while unknown or indefinite
    ns::Nanos loadedEnd_ns_ = -1;  // where the input ended, once it has
    std::uint64_t seekSerial_ = 0;
    std::function<void()> landed_;
    std::uint64_t endGeneration_ = 0;
    std::shared_ptr<const VideoFrame> shown_;
};

}  // namespace av
