/*
 * Keeps playback state on the main thread while the pipeline's threads demux and decode, with each
 * pipeline callback posted back to the main thread. The posted steps update the duration, the
 * loaded range, the seek state and the end. The clock follows the audio buffer when the stream has
 * sound and a device opened, and otherwise the main loop's clock. Each seek carries a serial, so a
 * landing from an older seek is ignored. A generation counter lets a newer end check void one
 * already scheduled.
 */
#include "platform/av/FFmpegEngine.h"

#include <algorithm>
#include <cmath>

#include "platform/av/AudioBuffer.h"
#include "platform/av/AudioSink.h"
#include "platform/av/FFmpegPipeline.h"
#include "platform/av/FrameQueue.h"
#include "platform/av/PlaybackClock.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/RunLoop.h"

namespace av {

namespace {

constexpr std::size_t kQueuedFrames = 6;
constexpr ns::Nanos kAudioBuffered_ns = ns::millis(500);
constexpr ns::Nanos kLikelyToKeepUpAhead_ns = ns::seconds(2);
constexpr ns::Nanos kEndRecheck_ns = ns::millis(10);

}  // namespace

FFmpegEngine::FFmpegEngine(const ns::URL& url, Events events, Options options)
    : events_(std::move(events)), clock_(std::make_shared<PlaybackClock>(ns::RunLoop::main().clockShared())) {
    std::weak_ptr<PlaybackClock> clock = clock_;
    // The queue holds up to six frames and reads the clock through a weak pointer, getting 0 once
    // the clock is gone.
    frames_ = std::make_shared<FrameQueue>(kQueuedFrames, [clock] {
        const auto c = clock.lock();
        return c ? c->position_ns() : 0;
    });
    if (options.audio) {
        // The device pulls from the buffer made after it, so it starts with a sink that finds none.
        auto buffer = std::make_shared<std::shared_ptr<AudioBuffer>>();
        sink_ = AudioSink::openDefault([buffer](std::int16_t* out, int frames) {
            // Atomic access is needed because the device's callback may run while the buffer is
            // being stored below; until then it writes silence for every channel of every frame.
            const auto audio = std::atomic_load(buffer.get());
            if (audio) {
                audio->pull(out, frames);
            } else {
                std::fill(out, out + static_cast<std::ptrdiff_t>(frames) * AudioBuffer::kChannels, std::int16_t{0});
            }
        });
        if (sink_) {
            // Half a second of sound at the device's rate. With no device, audio_ stays null and
            // the pipeline starts without audio.
            audio_ = std::make_shared<AudioBuffer>(sink_->sampleRate(), kAudioBuffered_ns);
            std::atomic_store(buffer.get(), audio_);
        }
    }
    FFmpegPipeline::Callbacks callbacks;
    callbacks.opened = [this](ns::Nanos d, bool hasAudio) { post([d, hasAudio](FFmpegEngine& e) { e.opened(d, hasAudio); }); };
    // A failure also drops every step posted after it, since post skips steps once stopped_ is
    // set.
    callbacks.failed = [this](std::string error) {
        post([error](FFmpegEngine& e) {
            e.stopped_ = true;
            if (e.events_.failed) e.events_.failed(error);
        });
    };
    callbacks.loaded = [this](ns::Nanos s, ns::Nanos end, bool atEnd) {
        post([s, end, atEnd](FFmpegEngine& e) { e.loaded(s, end, atEnd); });
    };
    callbacks.seekLanded = [this](std::uint64_t serial, ns::Nanos) { post([serial](FFmpegEngine& e) { e.landed(serial); }); };
    pipeline_ = std::make_unique<FFmpegPipeline>(url, std::move(callbacks), frames_);
    pipeline_->start(audio_);
}

FFmpegEngine::~FFmpegEngine() {
    // The threads go first (they post through alive_), then the steps already posted are disarmed.
    pipeline_.reset();
    alive_.reset();
    sink_.reset();
}

void FFmpegEngine::post(std::function<void(FFmpegEngine&)> step) {
    std::weak_ptr<bool> alive = alive_;
    ns::dispatch::mainAsync([this, alive, step = std::move(step)] {
        // The weak alive_ makes a step posted before destruction do nothing, and stopped_ drops
        // steps after a failure or a cancel.
        if (alive.lock() && !stopped_) step(*this);
    });
}

bool FFmpegEngine::usesAudioClock() const { return clock_->followsAudio(); }

void FFmpegEngine::opened(ns::Nanos duration_ns, bool hasAudio) {
    duration_ns_ = duration_ns;
    clock_->setEnd(end_ns());
    if (hasAudio && audio_) {
        clock_->followAudio(audio_);
    } else {
        sink_.reset();  // no sound to play: the main loop's clock runs playback
    }
    ready_ = true;
    updateClock();
    // A duration of -1 is reported as indefinite.
    if (events_.ready) events_.ready(duration_ns >= 0 ? Time::fromNanos(duration_ns) : Time::indefinite());
    rescheduleEnd();
}

void FFmpegEngine::loaded(ns::Nanos start_ns, ns::Nanos end_ns, bool atEnd) {
    if (atEnd) {
        loadedEnd_ns_ = end_ns;
        clock_->setEnd(this->end_ns());
    }
    const ns::Nanos start = std::max<ns::Nanos>(start_ns, 0);
    if (events_.loadedTimeRanges) events_.loadedTimeRanges({TimeRange::make(Time::fromNanos(start), Time::fromNanos(std::max(end_ns - start, ns::Nanos{0})))});
    // Example: at 10 s with data loaded to 11.5 s, only 1.5 s lies ahead, so playback is not
    // likely to keep up unless the input has ended.
    const bool likely = atEnd || end_ns - position_ns() >= kLikelyToKeepUpAhead_ns;
    if (events_.bufferState) events_.bufferState(false, likely);
    rescheduleEnd();
}

ns::Nanos FFmpegEngine::end_ns() const {
    if (duration_ns_ >= 0) return duration_ns_;
    return loadedEnd_ns_;  // -1 until a stream of unknown length has ended
}

bool FFmpegEngine::running() const { return ready_ && !seeking_ && !ended_ && rate_ > 0; }

ns::Nanos FFmpegEngine::position_ns() const { return clock_->position_ns(); }

void FFmpegEngine::updateClock() { clock_->set(clock_->position_ns(), running(), rate_); }

void FFmpegEngine::setRate(double rate) {
    // NaN, infinite and negative rates all become 0, which pauses.
    rate_ = std::isfinite(rate) ? std::max(rate, 0.0) : 0.0;
    // Playing again after the end (without a seek) ends again at once, as the phone's player does.
    ended_ = false;
    updateClock();
    rescheduleEnd();
}

Time FFmpegEngine::currentTime() const { return Time::fromNanos(position_ns()); }

void FFmpegEngine::seek(Time target, std::function<void()> landed) {
    ns::Nanos target_ns = std::max<ns::Nanos>(target.nanos(), 0);
    // The target is clamped into 0..end when the end is known; for example, 90 s on a 60 s item
    // seeks to 60 s.
    if (end_ns() >= 0) target_ns = std::min(target_ns, end_ns());
    const std::uint64_t serial = ++seekSerial_;
    seeking_ = true;
    ended_ = false;
    // A seek started before the previous one landed replaces that seek's handler, so the earlier
    // handler never runs.
    landed_ = std::move(landed);
    // The new serial reaches the frame queue and the audio buffer before the pipeline seeks. The
    // clock holds still at the target until the seek lands.
    frames_->setSerial(serial);
    if (audio_) audio_->setSerial(serial);
    clock_->set(target_ns, false, rate_);
    rescheduleEnd();
    pipeline_->seek(target_ns, serial);
}

void FFmpegEngine::landed(std::uint64_t serial) {
    // Only the newest seek's landing counts. The handler is moved out before it runs, so it may
    // start another seek.
    if (serial != seekSerial_ || !seeking_) return;
    seeking_ = false;
    updateClock();
    rescheduleEnd();
    auto done = std::move(landed_);
    landed_ = nullptr;
    if (done) done();
}

void FFmpegEngine::rescheduleEnd() {
    // Bumping the generation turns any check scheduled earlier into a no-op.
    const std::uint64_t generation = ++endGeneration_;
    if (!running() || end_ns() < 0) return;
    // The audio clock may run a little behind the loop's: look again when the end is due.
    const ns::Nanos remaining = std::max<ns::Nanos>(end_ns() - position_ns(), 0);
    // Example: end 60 s, position 59 s and rate 2 give a 500 ms delay; at the end itself, the 10
    // ms floor applies.
    const auto delay = std::max(kEndRecheck_ns, static_cast<ns::Nanos>(std::ceil(static_cast<double>(remaining) / rate_)));
    std::weak_ptr<bool> alive = alive_;
    ns::RunLoop::main().performAfter(delay, [this, alive, generation] {
        if (alive.lock()) checkEnd(generation);
    });
}

void FFmpegEngine::checkEnd(std::uint64_t generation) {
    if (generation != endGeneration_ || stopped_ || !running()) return;
    if (position_ns() < end_ns()) return rescheduleEnd();
    // Reaching the end stops the clock through running() and reports the end once; the bumped
    // generation voids any check still pending.
    ended_ = true;
    ++endGeneration_;
    updateClock();
    if (events_.playedToEnd) events_.playedToEnd();
}

void FFmpegEngine::cancelLoading() {
    // Nothing more is reported after this, even for steps already posted.
    stopped_ = true;
    pipeline_->abort();
}

std::shared_ptr<const VideoFrame> FFmpegEngine::videoFrame(ns::Nanos) {
    // Until a picture has shown, the first one stands in, as a paused player shows its first frame.
    if (auto due = frames_->takeDue(position_ns(), shown_ == nullptr)) shown_ = std::move(due);
    return shown_;
}

}  // namespace av
