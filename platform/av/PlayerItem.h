#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/av/Asset.h"
#include "platform/av/PresentationSize.h"
#include "platform/av/TimeRange.h"
#include "platform/foundation/Observable.h"

namespace av {

class Player;

enum class PlayerItemStatus : long { Unknown = 0, ReadyToPlay = 1, Failed = 2 };

// Posted on the default notification centre, with the item as the object, when the item has
// played to its end.
inline constexpr const char* kPlayerItemDidPlayToEndTimeNotification = "AVPlayerItemDidPlayToEndTimeNotification";
// Posted the same way when a ready item can no longer play on (its input broke off); the user
// information holds the error text under kPlayerItemFailedToPlayToEndTimeErrorKey.
inline constexpr const char* kPlayerItemFailedToPlayToEndTimeNotification =
    "AVPlayerItemFailedToPlayToEndTimeNotification";
inline constexpr const char* kPlayerItemFailedToPlayToEndTimeErrorKey = "AVPlayerItemFailedToPlayToEndTimeErrorKey";

// One playable use of an asset. Its loading state is observable by key path, on the main thread:
//   "status"                  long (PlayerItemStatus: 0 unknown, 1 ready to play, 2 failed)
//   "duration"                av::Time (indefinite until ready)
//   "presentationSize"        av::PresentationSize (zero until ready, and for sound alone)
//   "loadedTimeRanges"        std::vector<av::TimeRange>
//   "playbackBufferEmpty"     bool
//   "playbackLikelyToKeepUp"  bool
// The item loads once it is the current item of a player; the player feeds these values from
// its media engine.
class PlayerItem : public ns::Observable {
public:
    explicit PlayerItem(std::shared_ptr<Asset> asset) : asset_(std::move(asset)) {}

    static std::shared_ptr<PlayerItem> playerItemWithURL(const ns::URL& url);
    static std::shared_ptr<PlayerItem> playerItemWithAsset(std::shared_ptr<Asset> asset);

    const std::shared_ptr<Asset>& asset() const { return asset_; }
    PlayerItemStatus status() const { return status_; }
    Time duration() const { return duration_; }
    PresentationSize presentationSize() const { return presentationSize_; }
    const std::vector<TimeRange>& loadedTimeRanges() const { return loadedTimeRanges_; }
    bool playbackBufferEmpty() const { return bufferEmpty_; }
    bool playbackLikelyToKeepUp() const { return likelyToKeepUp_; }
    // Why the item failed; nothing unless the status is Failed.
    const std::optional<std::string>& error() const { return error_; }

    // The player's current time while this is its current item, else zero.
    Time currentTime() const;
    // Pending seeks of the player playing this item finish at once with finished = false.
    void cancelPendingSeeks();

    std::any valueForKey(const std::string& key) const override;

    // Fed by the player from its media engine, on the main thread; each one notifies its key.
    void setStatus(PlayerItemStatus status);
    void setDuration(Time duration);
    void setPresentationSize(PresentationSize size);
    void setLoadedTimeRanges(std::vector<TimeRange> ranges);
    void setPlaybackBufferEmpty(bool empty);
    void setPlaybackLikelyToKeepUp(bool likely);
    void setError(std::optional<std::string> error) { error_ = std::move(error); }
    // The player that holds this item as its current item (set and cleared by the player).
    void setPlayer(const std::shared_ptr<Player>& player) { player_ = player; }

private:
    std::shared_ptr<Asset> asset_;
    std::weak_ptr<Player> player_;
    PlayerItemStatus status_ = PlayerItemStatus::Unknown;
    Time duration_ = Time::indefinite();
    PresentationSize presentationSize_;
    std::vector<TimeRange> loadedTimeRanges_;
    bool bufferEmpty_ = true;
    bool likelyToKeepUp_ = false;
    std::optional<std::string> error_;
};

}  // namespace av
