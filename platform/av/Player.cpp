/*
 * Plays one item through an engine made for each attachment. engineSerial_ tags each engine's
 * events, so callbacks from a replaced engine are ignored. A single pending seek is tracked by id.
 * Periodic observers are run-loop timers that run only while the rate is positive. Engine events
 * flow into the PlayerItem setters, which notify the item's observers.
 */
#include "platform/av/Player.h"

#include <algorithm>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"

namespace av {

namespace {

// Positive intervals smaller than this are raised to it.
constexpr ns::Nanos kMinimumObserverInterval_ns = ns::millis(1);

}  // namespace

Player::~Player() {
    // Callers may still hold observers, so their timers are stopped here rather than left running.
    for (const auto& observer : observers_) observer->stop();
    // A pending completion hears false on the main queue.
    finishPendingSeek(false);
    if (item_) item_->setPlayer(nullptr);
}

std::shared_ptr<Player> Player::playerWithPlayerItem(std::shared_ptr<PlayerItem> item) {
    auto player = std::make_shared<Player>();
    player->replaceCurrentItemWithPlayerItem(std::move(item));
    return player;
}

void Player::replaceCurrentItemWithPlayerItem(std::shared_ptr<PlayerItem> item) {
    // Setting the same item again is a no-op and does not restart loading.
    if (item == item_) return;
    detach();
    item_ = std::move(item);
    if (item_) attach();
}

void Player::detach() {
    finishPendingSeek(false);
    // Bumped before the engine is dropped, so any event it already queued fails isCurrent.
    ++engineSerial_;
    engine_.reset();
    if (item_) {
        item_->setPlayer(nullptr);
        // Cleared so that cancelling this asset later no longer reaches this player.
        item_->asset()->setCancelHandler(nullptr);
    }
}

void Player::attach() {
    item_->setPlayer(shared_from_this());
    const std::uint64_t serial = ++engineSerial_;
    const std::shared_ptr<Asset>& asset = item_->asset();
    // A cancelled asset gets no engine; make may also answer none.
    if (!asset->isLoadingCancelled()) engine_ = MediaEngine::make(asset->URL(), eventsFor(serial));
    if (!engine_) {
        const char* why = asset->isLoadingCancelled() ? "loading cancelled" : "no media engine";
        std::weak_ptr<Player> weak = weak_from_this();
        // The failure is reported asynchronously, like engine events. The serial check drops it if
        // another item was attached in the meantime.
        ns::dispatch::mainAsync([weak, serial, why] {
            const auto self = weak.lock();
            if (self && self->isCurrent(serial)) self->engineFailed(why);
        });
        return;
    }
    // A rate set earlier carries over; the engine applies it once the item is ready.
    engine_->setRate(rate_);
    std::weak_ptr<Player> weak = weak_from_this();
    asset->setCancelHandler([weak, serial] {
        const auto self = weak.lock();
        if (self && self->isCurrent(serial) && self->engine_) self->engine_->cancelLoading();
    });
}

MediaEngine::Events Player::eventsFor(std::uint64_t serial) {
    std::weak_ptr<Player> weak = weak_from_this();
    // Every event checks that it still speaks of the current item's engine.
    auto guard = [weak, serial](auto action) {
        return [weak, serial, action](auto&&... args) {
            const auto self = weak.lock();
            // Events arrive only for a live player, the current engine and an existing item.
            if (self && self->isCurrent(serial) && self->item_) action(*self, args...);
        };
    };
    MediaEngine::Events events;
    events.ready = guard([](Player& p, Time duration, PresentationSize size) { p.engineReady(duration, size); });
    events.failed = guard([](Player& p, const std::string& error) { p.engineFailed(error); });
    events.loadedTimeRanges = guard([](Player& p, std::vector<TimeRange> ranges) {
        p.item_->setLoadedTimeRanges(std::move(ranges));
    });
    events.bufferState = guard([](Player& p, bool empty, bool likely) {
        p.item_->setPlaybackBufferEmpty(empty);
        p.item_->setPlaybackLikelyToKeepUp(likely);
    });
    events.playedToEnd = guard([](Player& p) { p.enginePlayedToEnd(); });
    return events;
}

void Player::engineReady(Time duration, PresentationSize size) {
    // Duration and size are in place before the status changes, so a status observer can read them.
    item_->asset()->setDuration(duration);
    item_->setDuration(duration);
    item_->setPresentationSize(size);
    item_->setStatus(PlayerItemStatus::ReadyToPlay);
}

void Player::engineFailed(const std::string& error) {
    // A ready item that breaks off also says so as the end of its play, never as a finished one.
    const bool wasPlayable = item_->status() == PlayerItemStatus::ReadyToPlay;
    finishPendingSeek(false);
    // Pausing also stops the periodic observers.
    setRate(0);
    item_->setError(error);
    item_->setStatus(PlayerItemStatus::Failed);
    // An item that never became ready reports only through its status and error.
    if (!wasPlayable) return;
    // Held in a local, so the posted object stays alive even if a receiver replaces the current
    // item.
    const std::shared_ptr<PlayerItem> item = item_;
    ns::NotificationCenter::defaultCenter().post(ns::Notification::withObject(
        kPlayerItemFailedToPlayToEndTimeNotification, item, {{kPlayerItemFailedToPlayToEndTimeErrorKey, error}}));
}

void Player::enginePlayedToEnd() {
    // Paused first, so rate() already reads 0 when receivers of the notification look.
    setRate(0);
    const std::shared_ptr<PlayerItem> item = item_;
    ns::NotificationCenter::defaultCenter().post(kPlayerItemDidPlayToEndTimeNotification, item);
}

void Player::setRate(double rate) {
    rate_ = rate;
    if (engine_) engine_->setRate(rate);
    // Observers run only for a positive rate, so a negative rate pauses them as well.
    for (const auto& observer : observers_) observer->setRunning(rate_ > 0);
}

Time Player::currentTime() const { return engine_ ? engine_->currentTime() : Time::zero(); }

void Player::seekToTime(Time time, SeekCompletion completion) {
    finishPendingSeek(false);
    // With no engine, a non-numeric time or a failed item, no seek starts and the completion hears
    // false asynchronously.
    const bool usable = engine_ && time.isNumeric() && item_->status() != PlayerItemStatus::Failed;
    if (!usable) {
        if (completion) ns::dispatch::mainAsync([completion] { completion(false); });
        return;
    }
    const std::uint64_t id = ++seekSerial_;
    // The previous seek's completion was already settled by the call at the top.
    pendingSeek_ = PendingSeek{id, std::move(completion)};
    std::weak_ptr<Player> weak = weak_from_this();
    engine_->seek(time, [weak, id](bool reached) {
        // Captured weakly; seekLanded also checks the id, so a replaced seek's callback changes
        // nothing.
        if (const auto self = weak.lock()) self->seekLanded(id, reached);
    });
}

void Player::cancelPendingSeeks() { finishPendingSeek(false); }

void Player::seekLanded(std::uint64_t seekId, bool reached) {
    // A seek ended by cancelPendingSeeks may still land later; that callback is ignored here.
    if (!pendingSeek_ || pendingSeek_->id != seekId) return;
    finishPendingSeek(reached);
    // Time jumped: observers hear of it now rather than at their next tick (unless a tick
    // during the seek already told them).
    const Time now = currentTime();
    // Copied, so a block that adds or removes observers does not disturb the loop.
    const auto observers = observers_;
    for (const auto& observer : observers) observer->deliver(now);
}

void Player::finishPendingSeek(bool finished) {
    if (!pendingSeek_) return;
    SeekCompletion completion = std::move(pendingSeek_->completion);
    // Reset before the completion runs, so a completion that starts a new seek keeps it.
    pendingSeek_.reset();
    if (!completion) return;
    // Success runs synchronously, because seekLanded is already on the main queue.
    if (finished) return completion(true);
    // A superseded seek hears of it on the main queue, never inside the call that replaced it.
    ns::dispatch::mainAsync([completion = std::move(completion)] { completion(false); });
}

std::shared_ptr<TimeObserver> Player::addPeriodicTimeObserverForInterval(Time interval, TimeObserver::Block block) {
    // Zero, negative or non-numeric intervals and empty blocks answer nullptr.
    if (!interval.isNumeric() || interval.nanos() <= 0 || !block) return nullptr;
    // For example, 0.2 ms becomes 1 ms.
    const ns::Nanos interval_ns = std::max(interval.nanos(), kMinimumObserverInterval_ns);
    auto observer = std::make_shared<TimeObserver>(interval_ns, std::move(block));
    std::weak_ptr<Player> weakSelf = weak_from_this();
    std::weak_ptr<TimeObserver> weakObserver = observer;
    // The main queue runs in every run-loop mode, so the observer keeps going during a drag.
    observer->timer_ = ns::RunLoop::main().scheduleTimer(
        interval_ns, true,
        [weakSelf, weakObserver](ns::Timer&) {
            if (const auto self = weakSelf.lock()) self->tick(weakObserver);
        },
        ns::RunLoopMode::Common);
    // A new observer starts paused when the player is not playing.
    observer->setRunning(rate_ > 0);
    observers_.push_back(observer);
    return observer;
}

void Player::removeTimeObserver(const std::shared_ptr<TimeObserver>& observer) {
    if (!observer) return;
    const auto it = std::find(observers_.begin(), observers_.end(), observer);
    // An observer that is not this player's is ignored.
    if (it == observers_.end()) return;
    observer->stop();
    observers_.erase(it);
}

void Player::tick(const std::weak_ptr<TimeObserver>& weakObserver) {
    const auto observer = weakObserver.lock();
    if (!observer) return;
    observer->deliver(currentTime());
}

std::shared_ptr<const VideoPicture> Player::currentVideoFrame(ns::Nanos now) {
    // Without an engine, there is no picture.
    return engine_ ? engine_->videoFrame(now) : nullptr;
}

std::optional<ns::Nanos> Player::nextVideoFrameDue(ns::Nanos now) {
    return engine_ ? engine_->nextVideoFrameDue(now) : std::nullopt;
}

}  // namespace av
