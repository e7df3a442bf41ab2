/*
 * Loads an asset's media description lazily. The first accessor that reaches loaded() runs the
 * probe while holding loadMutex_ and caches the result, and every later accessor reads that cache.
 * A duration handed over by a player takes precedence over the probed one. cancelLoading trips the
 * stop flag shared with the probe and runs the engine's handler once.
 */
#include "platform/av/Asset.h"

namespace av {

std::shared_ptr<Asset> Asset::assetWithURL(const ns::URL& url) { return std::make_shared<Asset>(url); }

const Asset::Loaded& Asset::loaded() const {
    std::lock_guard lock(loadMutex_);
    if (!loaded_) loaded_ = probe(url_, stop_);
    return *loaded_;
}

Time Asset::duration() const {
    {
        std::lock_guard lock(mutex_);
        // A duration set by a player is returned at once and never waits on loadMutex_ or the
        // probe.
        if (duration_) return *duration_;
    }
    return loaded().duration;
}

std::vector<AssetTrack> Asset::tracks() const { return loaded().tracks; }

std::vector<AssetTrack> Asset::tracksWithMediaType(const std::string& mediaType) const {
    std::vector<AssetTrack> matching;
    for (const auto& track : loaded().tracks) {
        if (track.mediaType == mediaType) matching.push_back(track);
    }
    return matching;
}

std::vector<MetadataItem> Asset::commonMetadata() const { return loaded().metadata; }

std::optional<ns::Error> Asset::loadError() const { return loaded().error; }

void Asset::setDuration(Time duration) {
    std::lock_guard lock(mutex_);
    duration_ = duration;
}

void Asset::setCancelHandler(std::function<void()> handler) {
    std::lock_guard lock(mutex_);
    cancelHandler_ = std::move(handler);
}

void Asset::cancelLoading() {
    // exchange lets only the first cancel through, so the stop flag and the handler act once.
    if (cancelled_.exchange(true)) return;
    stop_->store(true);
    std::function<void()> handler;
    {
        std::lock_guard lock(mutex_);
        // The handler is moved out under the lock and called outside it, so it may call back into
        // the asset without deadlocking on mutex_.
        handler = std::move(cancelHandler_);
    }
    if (handler) handler();
}

}  // namespace av
