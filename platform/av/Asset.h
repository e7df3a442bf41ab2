#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/av/AssetTrack.h"
#include "platform/av/Time.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/URL.h"

namespace av {

// A piece of media at an address (a file or an http(s) stream). Its duration, tracks and
// metadata load on first use, blocking the caller as the phone's synchronous accessors do; a
// player that has loaded an item of the asset hands over the duration it found. The source the
// probe opened stays with the tracks for the first reader (an export) to take, so the media is
// opened and probed once.
class Asset {
public:
    explicit Asset(ns::URL url) : url_(std::move(url)) {}
    virtual ~Asset() = default;

    static std::shared_ptr<Asset> assetWithURL(const ns::URL& url);

    const ns::URL& URL() const { return url_; }
    // Invalid when the media cannot be read.
    Time duration() const;
    std::vector<AssetTrack> tracks() const;
    std::vector<AssetTrack> tracksWithMediaType(const std::string& mediaType) const;
    std::vector<MetadataItem> commonMetadata() const;
    // Why the media could not be read; nothing when it was.
    std::optional<ns::Error> loadError() const;
    // Stops any loading for this asset, also a first read of its media that waits for the
    // network (and whatever reads the source that read opened); the items made from it fail to
    // load from then on.
    void cancelLoading();
    bool isLoadingCancelled() const { return cancelled_.load(); }

    // Set by the player when its media engine has read the asset's length.
    void setDuration(Time duration);
    // Called once by cancelLoading(), on the calling thread; the engine loading the asset sets it.
    void setCancelHandler(std::function<void()> handler);

private:
    struct Loaded {
        Time duration;
        std::vector<AssetTrack> tracks;
        std::vector<MetadataItem> metadata;
        std::optional<ns::Error> error;
    };
    // Reads the media's streams and metadata with FFmpeg (Asset+FFmpeg.cpp); the flag interrupts it.
    static Loaded probe(const ns::URL& url, std::shared_ptr<std::atomic<bool>> stop);
    const Loaded& loaded() const;

    ns::URL url_;
    mutable std::mutex loadMutex_;  // guards loaded_, held while the media is read
    mutable std::optional<Loaded> loaded_;
    mutable std::mutex mutex_;  // guards duration_ and cancelHandler_
    std::optional<Time> duration_;  // from a player
    std::function<void()> cancelHandler_;
    std::atomic<bool> cancelled_{false};
    // Interrupts the read of the media and every later read of the source it opened.
    std::shared_ptr<std::atomic<bool>> stop_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace av
