/*
 * Plays a ScriptedMedia on the main run loop's clock without decoding anything. The constructor
 * queues the scripted loads, the ready step and any break-off as delayed steps, and later steps go
 * through the same after() path. The position is never stored. It is derived from an anchor
 * position, the clock time that anchor was taken, and the elapsed time multiplied by the rate
 * while the item is ready, not seeking and the rate is positive. seekId_ and endGeneration_ are
 * counters, so a delayed landing or end step that has been overtaken does nothing when it fires.
 */
#include "platform/av/scripted/ScriptedEngine.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/RunLoop.h"

namespace av {

ScriptedEngine::ScriptedEngine(ScriptedMedia media, Events events, SeekHook seekHook)
    : media_(std::move(media)), events_(std::move(events)), seekHook_(std::move(seekHook)) {
    // The anchor time is taken again in becomeReady, because time spent before readiness must not
    // count as played.
    anchorTime_ns_ = now();
    schedule();
}

ScriptedEngine::~ScriptedEngine() = default;

ns::Nanos ScriptedEngine::now() const { return ns::RunLoop::main().now(); }

void ScriptedEngine::after(ns::Nanos delay, std::function<void(ScriptedEngine&)> step) {
    // Steps capture the raw this. Only alive_, which dies with the engine, is held weakly, so a
    // step firing after destruction is skipped. Negative delays run at once.
    std::weak_ptr<bool> alive = alive_;
    ns::RunLoop::main().performAfter(std::max<ns::Nanos>(delay, 0), [this, alive, step = std::move(step)] {
        if (alive.lock()) step(*this);
    });
}

void ScriptedEngine::schedule() {
    // Every scripted delay counts from construction, because all of these are queued here at the
    // same moment.
    for (const auto& load : media_.loads) {
        const double upTo = load.loadedUpTo_s;
        after(load.at_ns, [upTo](ScriptedEngine& e) { e.load(upTo); });
    }
    after(media_.readyAfter_ns, [](ScriptedEngine& e) { e.becomeReady(); });
    // The default of -1 means the input never breaks off.
    if (media_.breaksOffAfter_ns >= 0) after(media_.breaksOffAfter_ns, [](ScriptedEngine& e) { e.breakOff(); });
}

void ScriptedEngine::load(double loadedUpTo_s) {
    if (cancelled_) return;
    // Duration 10 s and a load up to infinity gives end_s = 10, so toTheEnd is true. With a
    // non-finite duration, an infinite load reports nothing at all.
    const double duration_s = media_.duration.seconds();
    double end_s = loadedUpTo_s;
    if (std::isfinite(duration_s)) end_s = std::min(end_s, duration_s);
    if (!std::isfinite(end_s)) return;
    if (events_.loadedTimeRanges) events_.loadedTimeRanges({TimeRange::fromSeconds(0, end_s)});
    const bool toTheEnd = std::isfinite(duration_s) && end_s >= duration_s;
    // Likely only when the whole item is loaded or at least one second lies past the position. For
    // example, position 3 s and loaded to 3.5 s is not likely.
    const bool likely = toTheEnd || end_s - ns::toSeconds(position_ns()) >= 1.0;
    if (events_.bufferState) events_.bufferState(false, likely);
}

void ScriptedEngine::becomeReady() {
    if (cancelled_) return;
    // A failing item is cancelled, so the loads and the break-off still queued are ignored and the
    // failure is reported instead of readiness.
    if (media_.fails) {
        cancelled_ = true;
        if (events_.failed) events_.failed(media_.error);
        return;
    }
    ready_ = true;
    anchorTime_ns_ = now();
    // A seek asked before readiness gets its landing queued here with the latest id, so only the
    // newest pending seek lands.
    if (seeking_) {
        const std::uint64_t id = seekId_;
        after(media_.seekLatency_ns, [id](ScriptedEngine& e) { e.land(id); });
    }
    if (events_.ready) events_.ready(media_.duration, media_.presentationSize);
    rescheduleEnd();
}

void ScriptedEngine::breakOff() {
    // Anchoring and then a zero rate freeze the position. Bumping endGeneration_ voids any queued
    // end step.
    if (cancelled_ || !ready_) return;
    // The position stays where the input broke off, and so does the picture.
    anchor();
    rate_ = 0;
    cancelled_ = true;
    ++endGeneration_;
    if (events_.failed) events_.failed(media_.error);
}

ns::Nanos ScriptedEngine::position_ns() const {
    // A zero or negative rate freezes the position; it never runs backwards.
    if (!ready_ || seeking_ || rate_ <= 0) return anchorPosition_ns_;
    // Anchor 2 s, 500 ms elapsed, rate 2: the position is 3 s, capped at the duration when it is
    // numeric.
    const auto moved = static_cast<ns::Nanos>(static_cast<double>(now() - anchorTime_ns_) * rate_);
    ns::Nanos pos = anchorPosition_ns_ + moved;
    if (media_.duration.isNumeric()) pos = std::min(pos, media_.duration.nanos());
    return pos;
}

void ScriptedEngine::anchor() {
    anchorPosition_ns_ = position_ns();
    anchorTime_ns_ = now();
}

void ScriptedEngine::setRate(double rate) {
    // Anchoring first folds the time already played at the old rate into the position. Without it,
    // the new rate would rescale the whole span since the last anchor.
    anchor();
    rate_ = rate;
    rescheduleEnd();
}

Time ScriptedEngine::currentTime() const { return Time::fromNanos(position_ns()); }

void ScriptedEngine::seek(Time target, std::function<void(bool reached)> landed) {
    if (seekHook_) seekHook_(target);
    // The target is clamped into [0, duration]. The position holds there while seeking_ is set.
    ns::Nanos target_ns = std::max<ns::Nanos>(target.nanos(), 0);
    if (media_.duration.isNumeric()) target_ns = std::min(target_ns, media_.duration.nanos());
    anchorPosition_ns_ = target_ns;
    anchorTime_ns_ = now();
    seeking_ = true;
    // Only the latest seek's callback is kept.
    landed_ = std::move(landed);
    const std::uint64_t id = ++seekId_;
    rescheduleEnd();
    // A seek asked before the item is ready lands only after it is (see becomeReady).
    if (ready_) after(media_.seekLatency_ns, [id](ScriptedEngine& e) { e.land(id); });
}

void ScriptedEngine::land(std::uint64_t seekId) {
    // Stale ids are ignored, and so are landings before readiness.
    if (seekId != seekId_ || !seeking_ || !ready_) return;
    seeking_ = false;
    // Playing resumes from the target at the landing time, not at the time the seek was asked.
    anchorTime_ns_ = now();
    rescheduleEnd();
    // landed_ is cleared before the call, so the callback may start another seek without its new
    // callback being wiped afterwards.
    auto landed = std::move(landed_);
    landed_ = nullptr;
    if (landed) landed(true);
}

void ScriptedEngine::rescheduleEnd() {
    // The generation is bumped even when nothing is queued, so that any earlier end step becomes
    // stale.
    const std::uint64_t generation = ++endGeneration_;
    if (!ready_ || seeking_ || rate_ <= 0 || !media_.duration.isNumeric()) return;
    const ns::Nanos remaining = media_.duration.nanos() - position_ns();
    // Duration 10 s, position 4 s, rate 2: the delay is 3 s. Rounding up means the step never
    // fires before the position reaches the duration.
    const auto delay = static_cast<ns::Nanos>(std::ceil(static_cast<double>(remaining) / rate_));
    after(delay, [generation](ScriptedEngine& e) { e.reachEnd(generation); });
}

void ScriptedEngine::reachEnd(std::uint64_t generation) {
    if (generation != endGeneration_) return;
    // position_ns caps at the duration, so the anchor pins the position at the end.
    anchor();
    ++endGeneration_;
    if (events_.playedToEnd) events_.playedToEnd();
}

// Only sets the flag. Queued loads, readiness and the break-off then do nothing, and
// nextVideoFrameDue reports nothing.
void ScriptedEngine::cancelLoading() { cancelled_ = true; }

// The argument is ignored. All frames are scanned and the last one at or before the position is
// kept, which relies on the frames being in time order. Null entries are skipped.
std::shared_ptr<const VideoPicture> ScriptedEngine::videoFrame(ns::Nanos) {
    if (!ready_) return nullptr;
    const ns::Nanos pos = position_ns();
    std::shared_ptr<const VideoPicture> newest;
    for (const auto& frame : media_.frames) {
        if (frame && frame->pts_ns <= pos) newest = frame;
    }
    return newest;
}

std::optional<ns::Nanos> ScriptedEngine::nextVideoFrameDue(ns::Nanos now) {
    if (!ready_ || cancelled_ || seeking_ || rate_ <= 0) return std::nullopt;
    const ns::Nanos pos = position_ns();
    if (media_.duration.isNumeric() && pos >= media_.duration.nanos()) return std::nullopt;
    for (const auto& frame : media_.frames) {
        if (frame && frame->pts_ns > pos) {
            // Frame at 1.5 s, position 1 s, rate 0.5: due at now + 1 s.
            return now + static_cast<ns::Nanos>(std::ceil(static_cast<double>(frame->pts_ns - pos) / rate_));
        }
    }
    return std::nullopt;
}

}  // namespace av
