#include "platform/av/playback/FFmpegEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/av/playback/AudioBuffer.h"
#include "platform/av/playback/FrameQueue.h"
#include "platform/av/playback/PlaybackClock.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/RunLoop.h"

namespace av {

namespace {

constexpr std::size_t kQueuedPictures = 4;
constexpr ns::Nanos kLikelyToKeepUpAhead_ns = ns::seconds(2);
// The audio clock may run a little behind the loop's estimate: look again this soon.
constexpr ns::Nanos kRecheck_ns = ns::millis(10);
// How long after a seek has landed its picture is waited for (a seek to the very end has none).
constexpr ns::Nanos kAwaitSeekPicture_ns = ns::seconds(1);

}  // namespace

FFmpegEngine::FFmpegEngine(const ns::URL& url, Events events)
    : events_(std::move(events)),
      clock_(std::make_shared<PlaybackClock>(ns::RunLoop::main().clockShared())),
      frames_(std::make_shared<FrameQueue>(kQueuedPictures, clock_)) {
    pipeline_ = std::make_unique<FFmpegPipeline>(url, pipelineCallbacks(), frames_);
    pipeline_->start();
}

FFmpegEngine::~FFmpegEngine() {
    // Steps already posted are disarmed first; the threads stop without the main thread
    // waiting on a source that does not answer. The picture shown goes back to its pool while
    // the pool is sure to be there, so nothing is freed here.
    alive_.reset();
    shown_.reset();
    FFmpegPipeline::retire(std::move(pipeline_));
}

FFmpegPipeline::Callbacks FFmpegEngine::pipelineCallbacks() {
    // The worker threads touch nothing of the engine: they post steps that run on the main
    // thread while it lives.
    std::weak_ptr<bool> alive = alive_;
    auto post = [alive, self = this](std::function<void(FFmpegEngine&)> step) {
        ns::dispatch::mainAsync([alive, self, step = std::move(step)] {
            if (alive.lock() && !self->stopped_) step(*self);
        });
    };
    FFmpegPipeline::Callbacks callbacks;
    callbacks.opened = [post](FFmpegPipeline::Info info) { post([info](FFmpegEngine& e) { e.opened(info); }); };
    callbacks.failed = [post](std::string error) { post([error](FFmpegEngine& e) { e.fail(error); }); };
    callbacks.loaded = [post](Loaded loaded) { post([loaded](FFmpegEngine& e) { e.loaded(loaded); }); };
    callbacks.seekLanded = [post](std::uint64_t serial, ns::Nanos at, bool reached) {
        post([serial, at, reached](FFmpegEngine& e) { e.landed(serial, at, reached); });
    };
    callbacks.audioStarted = [post](std::shared_ptr<AudioBuffer> audio) {
        post([audio](FFmpegEngine& e) { e.audioStarted(audio); });
    };
    return callbacks;
}

bool FFmpegEngine::usesAudioClock() const { return clock_->followsAudio(); }

void FFmpegEngine::opened(const FFmpegPipeline::Info& info) {
    duration_ns_ = info.duration_ns;
    ready_ = true;
    updateClock();
    const Time duration = duration_ns_ >= 0 ? Time::fromNanos(duration_ns_) : Time::indefinite();
    const PresentationSize size{static_cast<double>(info.presentationWidth), static_cast<double>(info.presentationHeight)};
    if (events_.ready) events_.ready(duration, size);
}

void FFmpegEngine::audioStarted(std::shared_ptr<AudioBuffer> audio) {
    clock_->followAudio(std::move(audio));
    updateClock();
}

void FFmpegEngine::loaded(const Loaded& loaded) {
    if (loaded.serial != seekSerial_) return;
    loaded_ = loaded;
    if (waitingForData_ && likelyToKeepUp()) waitingForData_ = false;
    const ns::Nanos start = std::max<ns::Nanos>(loaded.start_ns, 0);
    const ns::Nanos length = std::max<ns::Nanos>(loaded.end_ns - start, 0);
    if (events_.loadedTimeRanges) events_.loadedTimeRanges({TimeRange::make(Time::fromNanos(start), Time::fromNanos(length))});
    reportBuffer();
    updateClock();
}

void FFmpegEngine::reportBuffer() {
    if (events_.bufferState) events_.bufferState(waitingForData_, !waitingForData_ && likelyToKeepUp());
}

bool FFmpegEngine::likelyToKeepUp() const {
    return loaded_.input != Loaded::Input::Reading || loaded_.end_ns - clock_->position_ns() >= kLikelyToKeepUpAhead_ns;
}

ns::Nanos FFmpegEngine::end_ns() const {
    if (duration_ns_ >= 0) return duration_ns_;
    return loaded_.input == Loaded::Input::Ended ? loaded_.end_ns : -1;  // unknown until a stream has ended
}

ns::Nanos FFmpegEngine::limit_ns() const {
    const ns::Nanos end = end_ns();
    if (loaded_.input == Loaded::Input::Ended) return end;
    return end >= 0 ? std::min(loaded_.end_ns, end) : loaded_.end_ns;
}

bool FFmpegEngine::running() const {
    return ready_ && !stopped_ && !seeking_ && !waitingForData_ && !ended_ && rate_ > 0;
}

void FFmpegEngine::updateClock() {
    clock_->setLimit(limit_ns());
    clock_->set(clock_->position_ns(), running(), rate_);
    frames_->clockChanged();
    scheduleCheck();
}

void FFmpegEngine::scheduleCheck() {
    const std::uint64_t generation = ++checkGeneration_;
    if (!running()) return;
    const ns::Nanos remaining = std::max<ns::Nanos>(limit_ns() - clock_->position_ns(), 0);
    const auto delay = std::max(kRecheck_ns, static_cast<ns::Nanos>(std::ceil(static_cast<double>(remaining) / rate_)));
    std::weak_ptr<bool> alive = alive_;
    ns::RunLoop::main().performAfter(delay, [this, alive, generation] {
        if (alive.lock()) check(generation);
    });
}

void FFmpegEngine::check(std::uint64_t generation) {
    if (generation != checkGeneration_ || !running()) return;
    if (clock_->position_ns() < limit_ns()) return scheduleCheck();
    reachLimit();
}

void FFmpegEngine::reachLimit() {
    const ns::Nanos end = end_ns();
    const bool atEnd = end >= 0 && clock_->position_ns() >= end;
    if (atEnd && (loaded_.input == Loaded::Input::Ended || loaded_.end_ns >= end)) {
        ended_ = true;
        updateClock();
        if (events_.playedToEnd) events_.playedToEnd();
        return;
    }
    if (loaded_.input == Loaded::Input::Failed) return fail(loaded_.error);
    // Playback has caught up with the data: time stands still until enough has come. The
    // reader may be further on than its last report said; it says so now.
    waitingForData_ = true;
    reportBuffer();
    updateClock();
    pipeline_->requestReport();
}

void FFmpegEngine::fail(const std::string& error) {
    stopped_ = true;
    updateClock();
    pipeline_->abort();
    if (events_.failed) events_.failed(error);
}

void FFmpegEngine::setRate(double rate) {
    rate_ = std::isfinite(rate) ? std::max(rate, 0.0) : 0.0;
    // Playing again after the end (without a seek) ends again at once, as the phone's player does.
    ended_ = false;
    updateClock();
}

Time FFmpegEngine::currentTime() const { return Time::fromNanos(clock_->position_ns()); }

void FFmpegEngine::seek(Time target, std::function<void(bool reached)> landed) {
    ns::Nanos target_ns = std::max<ns::Nanos>(target.nanos(), 0);
    if (end_ns() >= 0) target_ns = std::min(target_ns, end_ns());
    const std::uint64_t request = ++seekRequest_;
    if (!seeking_ && target_ns == clock_->position_ns()) {
        // Already there (the player view's seek to 0 as it loads): what was read from here on is
        // in hand, and the input is not touched.
        ended_ = false;
        landed_ = std::move(landed);
        updateClock();
        std::weak_ptr<bool> alive = alive_;
        ns::dispatch::mainAsync([this, alive, request] {
            if (!alive.lock() || request != seekRequest_ || !landed_) return;
            auto done = std::move(landed_);
            landed_ = nullptr;
            done(true);
        });
        return;
    }
    const std::uint64_t serial = ++seekSerial_;
    seekTarget_ns_ = target_ns;
    seeking_ = true;
    awaitPictureUntil_ns_ = std::numeric_limits<ns::Nanos>::max();  // until it has landed, then a while
    ended_ = false;
    waitingForData_ = false;
    landed_ = std::move(landed);
    loaded_ = Loaded{serial, target_ns, target_ns, Loaded::Input::Reading, {}};
    clock_->setLimit(-1);
    clock_->set(target_ns, false, rate_);
    updateClock();
    pipeline_->seek(target_ns, serial);
}

void FFmpegEngine::landed(std::uint64_t serial, ns::Nanos at_ns, bool reached) {
    if (serial != seekSerial_ || !seeking_) return;
    seeking_ = false;
    // Where the input could not go to the target, playback goes on where the reader went on.
    // Where the first picture lies after the target (the stream starts later), the position is
    // where the picture is; the data reaches at least that far, whether or not the reader has
    // said so yet.
    const ns::Nanos position = reached ? std::max(seekTarget_ns_, at_ns) : at_ns;
    loaded_.end_ns = std::max(loaded_.end_ns, position);
    clock_->setLimit(-1);
    clock_->set(position, false, rate_);
    updateClock();
    if (awaitPictureUntil_ns_ >= 0) awaitPictureUntil_ns_ = ns::RunLoop::main().now() + kAwaitSeekPicture_ns;
    auto done = std::move(landed_);
    landed_ = nullptr;
    if (done) done(reached);
}

void FFmpegEngine::cancelLoading() {
    stopped_ = true;
    updateClock();
    pipeline_->abort();
}

std::shared_ptr<const VideoPicture> FFmpegEngine::videoFrame(ns::Nanos) {
    // Until a picture has shown, the first one stands in, as a paused player shows its first frame.
    if (auto due = frames_->takeDue(clock_->position_ns(), shown_ == nullptr)) {
        shown_ = std::move(due);
        // A seek empties the queue at once, so any picture taken since is of the new position.
        awaitPictureUntil_ns_ = -1;
    }
    return shown_;
}

std::optional<ns::Nanos> FFmpegEngine::nextVideoFrameDue(ns::Nanos now) {
    if (stopped_) return std::nullopt;
    // The decoder lands a seek a moment before it queues the picture; that picture is looked
    // for at every chance, also while paused, for a while (none comes after the last one).
    if (now < awaitPictureUntil_ns_) return now;
    if (const auto pts = frames_->nextPts()) {
        const auto until = clock_->timeUntil(*pts);
        if (!until) return std::nullopt;
        return now + *until;
    }
    // Playing with no picture decoded ahead: the decoder is behind, look again soon.
    return running() ? std::optional<ns::Nanos>(now) : std::nullopt;
}

}  // namespace av
