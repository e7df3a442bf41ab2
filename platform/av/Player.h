#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/av/MediaEngine.h"
#include "platform/av/PlayerItem.h"
#include "platform/av/TimeObserver.h"

namespace av {

// Plays one item at a time through a media engine. Main thread only: every call, every
// observation of the item, the end-of-item notification, seek completions and periodic time
// observers happen there.
class Player : public std::enable_shared_from_this<Player> {
public:
    using SeekCompletion = std::function<void(bool finished)>;

    Player() = default;
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    static std::shared_ptr<Player> playerWithPlayerItem(std::shared_ptr<PlayerItem> item);

    const std::shared_ptr<PlayerItem>& currentItem() const { return item_; }
    // The item starts loading at once; nothing stops playback and leaves the player empty.
    void replaceCurrentItemWithPlayerItem(std::shared_ptr<PlayerItem> item);

    // 1 while playing at normal speed, 0 while paused; playing an item to its end pauses.
    double rate() const { return rate_; }
    void setRate(double rate);
    void play() { setRate(1.0); }
    void pause() { setRate(0.0); }

    // Zero without an item or before it is ready.
    Time currentTime() const;
    void seekToTime(Time time) { seekToTime(time, nullptr); }
    // The completion runs on the main queue: finished is true when the position arrived, false
    // when a later seek, cancelPendingSeeks, a failure or a new item came first, or when the input
    // could not go there (playback then goes on from where it could).
    void seekToTime(Time time, SeekCompletion completion);
    void cancelPendingSeeks();

    // The block runs on the main queue (the phone's "no queue" form). An interval that is not a
    // positive number answers nothing; intervals below a millisecond run every millisecond.
    std::shared_ptr<TimeObserver> addPeriodicTimeObserverForInterval(Time interval, TimeObserver::Block block);
    void removeTimeObserver(const std::shared_ptr<TimeObserver>& observer);
    std::size_t timeObserverCount() const { return observers_.size(); }

    // The newest decoded picture whose time has come, for the player layer; nothing while none.
    std::shared_ptr<const VideoPicture> currentVideoFrame(ns::Nanos now);
    // When a newer picture than the current one is due, on the main loop's clock; nothing while
    // none is coming (see MediaEngine::nextVideoFrameDue).
    std::optional<ns::Nanos> nextVideoFrameDue(ns::Nanos now);

private:
    MediaEngine::Events eventsFor(std::uint64_t serial);
    void attach();
    void detach();
    bool isCurrent(std::uint64_t serial) const { return engineSerial_ == serial; }
    void engineReady(Time duration, PresentationSize size);
    void engineFailed(const std::string& error);
    void enginePlayedToEnd();
    void seekLanded(std::uint64_t seekId, bool reached);
    void finishPendingSeek(bool finished);
    void tick(const std::weak_ptr<TimeObserver>& observer);

    std::shared_ptr<PlayerItem> item_;
    std::unique_ptr<MediaEngine> engine_;
    std::uint64_t engineSerial_ = 0;  // one per attached item, so a dropped engine's late events are ignored
    double rate_ = 0;
    struct PendingSeek {
        std::uint64_t id;
        SeekCompletion completion;
    };
    std::optional<PendingSeek> pendingSeek_;
    std::uint64_t seekSerial_ = 0;
    std::vector<std::shared_ptr<TimeObserver>> observers_;
};

}  // namespace av
