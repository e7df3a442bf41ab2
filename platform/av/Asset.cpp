#include "platform/av/Asset.h"

namespace av {

std::shared_ptr<Asset> Asset::assetWithURL(const ns::URL& url) { return std::make_shared<Asset>(url); }

Time Asset::duration() const {
    std::lock_guard lock(mutex_);
    return duration_;
}

void Asset::setDuration(Time duration) {
    std::lock_guard lock(mutex_);
    duration_ = duration;
}

void Asset::setCancelHandler(std::function<void()> handler) {
    std::lock_guard lock(mutex_);
    cancelHandler_ = std::move(handler);
}

void Asset::cancelLoading() {
    if (cancelled_.exchange(true)) return;
    std::function<void()> handler;
    {
        std::lock_guard lock(mutex_);
        handler = std::move(cancelHandler_);
    }
    if (handler) handler();
}

}  // namespace av
