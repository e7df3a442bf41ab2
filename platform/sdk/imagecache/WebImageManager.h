#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Error.h"
#include "platform/sdk/imagecache/ImageCache.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"

namespace sdk {

// Loads images from addresses for image views: memory cache, then disk cache, then a download
// over HTTP, each load on a global queue with the decoding there too. Results reach the views on
// the main queue, and only a view that still wants that address takes one. An address whose load
// failed is not tried again for the manager's lifetime, unless it failed for want of a
// connection, by cancellation or by a time-out.
//
// Thread contract: setImage and everything it keeps are main-thread only; the worker side sees
// only its own job and the cache, which is safe from any thread.
class WebImageManager : public std::enable_shared_from_this<WebImageManager> {
public:
    // Called on the main thread when a view's load ends while the view still wants it: the
    // image, or nothing and the error. A memory hit or a known-failed address calls it before
    // setImage returns.
    using Completion = std::function<void(std::shared_ptr<ui::Image>, std::optional<ns::Error>)>;

    // Decoded covers are at most screen-sized (under 1 MiB each): this keeps well over the few
    // screens of cards around the one shown; the disk cache serves the rest without a download.
    static constexpr std::size_t kDefaultMemoryBudget = 16u << 20;
    // Covers and ads are tens of kilobytes; a full-size photograph still fits.
    static constexpr std::size_t kMaximumImageBytes = 8u << 20;
    static constexpr ns::Nanos kDefaultTimeout = 15 * ns::kNanosPerSecond;
    // The phone's codes for the failures that leave an address worth trying again.
    static constexpr long kNotConnectedToInternet = -1009;
    static constexpr long kCancelled = -999;
    static constexpr long kTimedOut = -1001;

    // The manager of the current home container, caching under its Library/Caches.
    static std::shared_ptr<WebImageManager> shared();
    static std::shared_ptr<WebImageManager> create(std::string cacheDirectory,
                                                   std::size_t memoryBudget = kDefaultMemoryBudget,
                                                   ns::Nanos timeout = kDefaultTimeout);

    WebImageManager(std::string cacheDirectory, std::size_t memoryBudget, ns::Nanos timeout);
    WebImageManager(const WebImageManager&) = delete;
    WebImageManager& operator=(const WebImageManager&) = delete;

    // Cancels the view's previous load, shows the placeholder at once, then the image of the
    // address, decoded no larger than the view shows (the screen, while the view has no size).
    // No address, or a text that is not a valid one, leaves the placeholder. A memory hit is the
    // image as the first view that loaded it needed it.
    void setImage(const std::shared_ptr<ui::ImageView>& view, const std::optional<std::string>& url,
                  std::shared_ptr<ui::Image> placeholder, Completion completed = {});
    // Forgets what the view wanted; its load, if still running, no longer reaches it.
    void cancel(const std::shared_ptr<ui::ImageView>& view);

    ImageCache& imageCache() { return cache_; }
    bool isFailedURL(const std::string& url) const { return failedURLs_.count(url) != 0; }
    static bool isWorthRetrying(const ns::Error& error);

private:
    struct Job;
    struct Result;
    struct Want {
        std::uint64_t token = 0;
        std::string url;
        Completion completed;
    };
    using ViewKey = std::weak_ptr<ui::ImageView>;

    static ui::Size fitPixelsFor(const ui::View& view);
    void startLoad(const std::shared_ptr<ui::ImageView>& view, const std::string& url, std::uint64_t token);
    void dropWant(const std::shared_ptr<ui::ImageView>& view);
    void finish(const std::shared_ptr<Job>& job, Result result);
    void pruneViews();
    Result load(const Job& job) const;
    std::optional<Result> loadFromDisk(const Job& job) const;
    Result download(const Job& job) const;

    ImageCache cache_;
    const ns::Nanos timeout_;
    std::uint64_t nextToken_ = 0;
    std::map<ViewKey, Want, std::owner_less<ViewKey>> wants_;
    std::unordered_map<std::string, std::shared_ptr<Job>> jobs_;
    std::set<std::string> failedURLs_;
};

}  // namespace sdk
