#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/av/Time.h"
#include "platform/foundation/URL.h"

namespace av {

// A piece of media at an address (a file or an http(s) stream). Its duration is known once an
// item made from it has loaded; until then it is indefinite.
class Asset {
public:
    explicit Asset(ns::URL url) : url_(std::move(url)) {}
    virtual ~Asset() = default;

    static std::shared_ptr<Asset> assetWithURL(const ns::URL& url);

    const ns::URL& URL() const { return url_; }
    Time duration() const;
    // Stops any loading for this asset; the items made from it fail to load from then on.
    void cancelLoading();
    bool isLoadingCancelled() const { return cancelled_.load(); }

    // Set by the player when its media engine has read the asset's length.
    void setDuration(Time duration);
    // Called once by cancelLoading(), on the calling thread; the engine loading the asset sets it.
    void setCancelHandler(std::function<void()> handler);

private:
    ns::URL url_;
    mutable std::mutex mutex_;  // guards duration_ and cancelHandler_
    Time duration_ = Time::indefinite();
    std::function<void()> cancelHandler_;
    std::atomic<bool> cancelled_{false};
};

}  // namespace av
