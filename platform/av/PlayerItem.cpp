/*
 * Holds one item's observable loading state. Each setter stores its value and notifies its key
 * only when the value changes. valueForKey answers the same values by key path, with the status as
 * a long. currentTime and cancelPendingSeeks reach the player only while this item is its current
 * item.
 */
#include "platform/av/PlayerItem.h"

#include "platform/av/Player.h"
#include "platform/av/URLAsset.h"

namespace av {

std::shared_ptr<PlayerItem> PlayerItem::playerItemWithURL(const ns::URL& url) {
    return playerItemWithAsset(URLAsset::URLAssetWithURL(url));
}

std::shared_ptr<PlayerItem> PlayerItem::playerItemWithAsset(std::shared_ptr<Asset> asset) {
    if (!asset) return nullptr;
    return std::make_shared<PlayerItem>(std::move(asset));
}

Time PlayerItem::currentTime() const {
    const auto player = player_.lock();
    // The identity check covers a player that has since moved on to another item.
    return player && player->currentItem().get() == this ? player->currentTime() : Time::zero();
}

void PlayerItem::cancelPendingSeeks() {
    const auto player = player_.lock();
    if (player && player->currentItem().get() == this) player->cancelPendingSeeks();
}

std::any PlayerItem::valueForKey(const std::string& key) const {
    // The enum is answered as a long, the type the key's observers are told.
    if (key == "status") return static_cast<long>(status_);
    if (key == "duration") return duration_;
    if (key == "presentationSize") return presentationSize_;
    if (key == "loadedTimeRanges") return loadedTimeRanges_;
    if (key == "playbackBufferEmpty") return bufferEmpty_;
    if (key == "playbackLikelyToKeepUp") return likelyToKeepUp_;
    // An unknown key answers an empty std::any.
    return {};
}

void PlayerItem::setStatus(PlayerItemStatus status) {
    if (status == status_) return;
    status_ = status;
    didChangeValueForKey("status", static_cast<long>(status));
}

void PlayerItem::setDuration(Time duration) {
    // Flags are compared as well, so a change in flags alone still notifies even when the two
    // values compare equal.
    if (duration == duration_ && duration.flags() == duration_.flags()) return;
    duration_ = duration;
    didChangeValueForKey("duration", duration);
}

void PlayerItem::setPresentationSize(PresentationSize size) {
    if (size == presentationSize_) return;
    presentationSize_ = size;
    didChangeValueForKey("presentationSize", size);
}

void PlayerItem::setLoadedTimeRanges(std::vector<TimeRange> ranges) {
    if (ranges == loadedTimeRanges_) return;
    loadedTimeRanges_ = std::move(ranges);
    // Notifies with the stored vector, because ranges has been moved from.
    didChangeValueForKey("loadedTimeRanges", loadedTimeRanges_);
}

void PlayerItem::setPlaybackBufferEmpty(bool empty) {
    // Repeated engine reports of the same state notify nobody.
    if (empty == bufferEmpty_) return;
    bufferEmpty_ = empty;
    didChangeValueForKey("playbackBufferEmpty", empty);
}

void PlayerItem::setPlaybackLikelyToKeepUp(bool likely) {
    if (likely == likelyToKeepUp_) return;
    likelyToKeepUp_ = likely;
    didChangeValueForKey("playbackLikelyToKeepUp", likely);
}

}  // namespace av
