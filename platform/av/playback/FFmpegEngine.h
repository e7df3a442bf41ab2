#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/av/MediaEngine.h"
#include "platform/av/playback/FFmpegPipeline.h"

namespace av {

class AudioBuffer;
class FrameQueue;
class PlaybackClock;

// Plays a file or an http(s) stream with FFmpeg. The pipeline's threads demux and decode; this
// object is the item's state machine, on the main thread: opening, then ready (paused, playing,
// seeking, waiting for data) until it has played to its end or failed. The clock runs only while
// playing with data to present: at the audio device's pace while sound plays through one, else on
// the main loop's clock.
class FFmpegEngine : public MediaEngine {
public:
    FFmpegEngine(const ns::URL& url, Events events);
    ~FFmpegEngine() override;

    void setRate(double rate) override;
    Time currentTime() const override;
    void seek(Time target, std::function<void(bool reached)> landed) override;
    void cancelLoading() override;
    std::shared_ptr<const VideoPicture> videoFrame(ns::Nanos now) override;
    std::optional<ns::Nanos> nextVideoFrameDue(ns::Nanos now) override;

    // Whether the clock follows an audio device (false: the main loop's clock).
    bool usesAudioClock() const;

private:
    using Loaded = FFmpegPipeline::Loaded;

    FFmpegPipeline::Callbacks pipelineCallbacks();
    void opened(const FFmpegPipeline::Info& info);
    void openFailed(const std::string& error);
    void loaded(const Loaded& loaded);
    void landed(std::uint64_t serial, ns::Nanos at_ns, bool reached);
    void audioStarted(std::shared_ptr<AudioBuffer> audio);

    bool running() const;
    bool likelyToKeepUp() const;
    ns::Nanos end_ns() const;
    // Where the position may go: the end, or the data read so far while more may come.
    ns::Nanos limit_ns() const;
    // Hands the state to the clock and looks again when the position will reach the limit.
    void updateClock();
    void scheduleCheck();
    void check(std::uint64_t generation);
    void reachLimit();
    void fail(const std::string& error);
    void reportBuffer();

    Events events_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // posted steps hold it weakly
    std::shared_ptr<PlaybackClock> clock_;
    std::shared_ptr<FrameQueue> frames_;
    std::unique_ptr<FFmpegPipeline> pipeline_;

    // Main thread only.
    bool ready_ = false;
    bool stopped_ = false;  // failed or cancelled: nothing more is reported
    bool ended_ = false;
    bool seeking_ = false;
    bool waitingForData_ = false;
    double rate_ = 0;
    ns::Nanos duration_ns_ = -1;  // -1 while unknown or indefinite
    Loaded loaded_;               // of the current serial
    std::uint64_t seekSerial_ = 0;   // the pipeline's: one per seek that reads anew
    std::uint64_t seekRequest_ = 0;  // one per seek asked for
    ns::Nanos seekTarget_ns_ = 0;
    std::function<void(bool reached)> landed_;
    std::uint64_t checkGeneration_ = 0;
    std::shared_ptr<const VideoPicture> shown_;
    // After a seek, until its picture has shown: the window looks for it until then (-1: not).
    ns::Nanos awaitPictureUntil_ns_ = -1;
};

}  // namespace av
