#include "platform/sdk/imagecache/WebImageManager.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Home.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/URLConnection.h"
#include "platform/ui/Screen.h"

namespace sdk {

struct WebImageManager::Job {
    std::string url;
    ui::Size fitPixels;  // what the view that started the load shows
    // Set on the main thread when no view wants the load any more; the worker skips the work it
    // has not started yet. A transfer already under way runs to its end and still fills the cache.
    std::atomic<bool> cancelled{false};
    std::vector<std::pair<ViewKey, std::uint64_t>> waiters;  // main thread only
};

struct WebImageManager::Result {
    std::shared_ptr<ui::Image> image;
    std::optional<ns::Error> error;
};

namespace {

constexpr const char* kErrorDomain = "WebImageErrorDomain";

ns::Error cancelledError() { return {ns::Error::kURLErrorDomain, WebImageManager::kCancelled, "cancelled"}; }

// What the completion hears for an address that failed before and is not tried again.
ns::Error knownFailureError() {
    return {ns::Error::kURLErrorDomain, -1100, "The requested URL was not found on this server."};
}

std::shared_ptr<ui::Image> decode(const std::string& bytes, ui::Size fitPixels) {
    return ui::Image::imageWithData(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), 1, fitPixels);
}

}  // namespace

std::shared_ptr<WebImageManager> WebImageManager::shared() {
    // Never released, so downloads still running at exit find it in place. The home is read
    // anew on every call (each test has its own): a new home gets a manager and a cache of its
    // own, and the old manager lives on only while its loads hold it.
    struct Current {
        std::mutex mutex;
        std::string home;
        std::shared_ptr<WebImageManager> manager;
    };
    static auto* current = new Current();
    const std::string home = ns::Home::location();
    std::lock_guard lock(current->mutex);
    if (!current->manager || current->home != home) {
        current->manager = create(ns::Home::directory() + "/Library/Caches/WebImageCache");
        current->home = home;
    }
    return current->manager;
}

std::shared_ptr<WebImageManager> WebImageManager::create(std::string cacheDirectory, std::size_t memoryBudget,
                                                         ns::Nanos timeout) {
    return std::make_shared<WebImageManager>(std::move(cacheDirectory), memoryBudget, timeout);
}

WebImageManager::WebImageManager(std::string cacheDirectory, std::size_t memoryBudget, ns::Nanos timeout)
    : cache_(std::move(cacheDirectory), memoryBudget), timeout_(timeout) {}

bool WebImageManager::isWorthRetrying(const ns::Error& error) {
    return error.domain == ns::Error::kURLErrorDomain &&
           (error.code == kNotConnectedToInternet || error.code == kCancelled || error.code == kTimedOut);
}

void WebImageManager::setImage(const std::shared_ptr<ui::ImageView>& view, const std::optional<std::string>& url,
                               std::shared_ptr<ui::Image> placeholder, Completion completed) {
    if (!view) return;
    dropWant(view);
    view->setImage(std::move(placeholder));
    const auto parsed = url ? ns::URL::URLWithString(*url) : std::nullopt;
    if (!parsed) {
        if (completed) completed(nullptr, ns::URLConnection::unsupportedURLError());
        return;
    }
    const std::string& key = parsed->absoluteString();
    if (failedURLs_.count(key)) {
        if (completed) completed(nullptr, knownFailureError());
        return;
    }
    if (auto image = cache_.imageFromMemoryCache(key)) {
        view->setImage(image);
        if (completed) completed(image, std::nullopt);
        return;
    }
    const std::uint64_t token = ++nextToken_;
    wants_[view] = Want{token, key, std::move(completed)};
    startLoad(view, key, token);
}

void WebImageManager::cancel(const std::shared_ptr<ui::ImageView>& view) {
    if (view) dropWant(view);
}

void WebImageManager::dropWant(const std::shared_ptr<ui::ImageView>& view) {
    auto want = wants_.find(view);
    if (want == wants_.end()) return;
    auto job = jobs_.find(want->second.url);
    if (job != jobs_.end()) {
        auto& waiters = job->second->waiters;
        std::erase_if(waiters, [&](const auto& w) { return w.second == want->second.token; });
        if (waiters.empty()) {
            job->second->cancelled = true;
            jobs_.erase(job);
        }
    }
    wants_.erase(want);
}

ui::Size WebImageManager::fitPixelsFor(const ui::View& view) {
    const auto& screen = ui::Screen::mainScreen();
    const ui::Size points = view.bounds().size;
    return points.width > 0 && points.height > 0 ? screen.pixelSize(points) : screen.pixelSize();
}

void WebImageManager::startLoad(const std::shared_ptr<ui::ImageView>& view, const std::string& url,
                                std::uint64_t token) {
    auto& job = jobs_[url];
    const bool running = job != nullptr;
    if (!running) {
        job = std::make_shared<Job>();
        job->url = url;
        job->fitPixels = fitPixelsFor(*view);
    }
    job->waiters.emplace_back(view, token);
    if (running) return;
    ns::dispatch::globalAsync(ns::dispatch::Priority::Default, [self = shared_from_this(), job] {
        Result result = self->load(*job);
        ns::dispatch::mainAsync([self, job, result = std::move(result)] { self->finish(job, result); });
    });
}

// Worker thread: disk first, then the network; decoding happens here, off the main thread.
WebImageManager::Result WebImageManager::load(const Job& job) const {
    if (job.cancelled) return {nullptr, cancelledError()};
    if (auto fromDisk = loadFromDisk(job)) return *fromDisk;
    if (job.cancelled) return {nullptr, cancelledError()};
    return download(job);
}

std::optional<WebImageManager::Result> WebImageManager::loadFromDisk(const Job& job) const {
    auto data = cache_.dataFromDisk(job.url);
    if (!data) return std::nullopt;
    // A file that no longer decodes (cut short, overwritten) counts as a miss and goes, so that
    // it holds no room in the budget even when the download below fails; a good one replaces it.
    auto image = decode(*data, job.fitPixels);
    if (!image) {
        cache_.removeDataFromDisk(job.url);
        return std::nullopt;
    }
    return Result{image, std::nullopt};
}

WebImageManager::Result WebImageManager::download(const Job& job) const {
    const std::string& url = job.url;
    auto address = ns::URL::URLWithString(url);
    if (!address) return {nullptr, ns::URLConnection::unsupportedURLError()};
    ns::URLRequest request{*address};
    request.timeoutInterval = timeout_;
    request.connectTimeout = std::min(request.connectTimeout, timeout_);
    request.maximumBodyBytes = kMaximumImageBytes;
    ns::URLReply reply = ns::URLConnection::sendSynchronousRequest(request);
    if (reply.error) return {nullptr, reply.error};
    // The phone's downloader treats an error status (and "not modified", which brings no image)
    // as a failed load with the status as its code.
    if (reply.statusCode >= 400 || reply.statusCode == 304)
        return {nullptr, ns::Error{ns::Error::kURLErrorDomain, reply.statusCode, "HTTP error status"}};
    auto image = decode(reply.data, job.fitPixels);
    if (!image) return {nullptr, ns::Error{kErrorDomain, 0, "Downloaded data is not an image"}};
    cache_.storeDataToDisk(url, reply.data);
    return {image, std::nullopt};
}

void WebImageManager::finish(const std::shared_ptr<Job>& job, Result result) {
    if (auto it = jobs_.find(job->url); it != jobs_.end() && it->second == job) jobs_.erase(it);
    if (result.image) {
        cache_.storeImage(job->url, result.image);
    } else if (result.error && !isWorthRetrying(*result.error)) {
        failedURLs_.insert(job->url);
    }
    for (const auto& [viewKey, token] : job->waiters) {
        auto want = wants_.find(viewKey);
        if (want == wants_.end() || want->second.token != token) continue;
        Completion completed = std::move(want->second.completed);
        wants_.erase(want);
        auto view = viewKey.lock();
        if (!view) continue;
        if (result.image) view->setImage(result.image);
        if (completed) completed(result.image, result.error);
    }
}

}  // namespace sdk
