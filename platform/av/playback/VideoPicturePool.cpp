#include "platform/av/playback/VideoPicturePool.h"

#include <algorithm>

namespace av {

namespace {

// More than the frame queue, the picture on screen and the one being drawn ever hold at once.
constexpr std::size_t kKeptFree = 8;

}  // namespace

std::shared_ptr<VideoPicture> VideoPicturePool::take(int width, int height) {
    std::unique_ptr<VideoPicture> picture;
    {
        std::lock_guard lock(mutex_);
        const auto fits = std::find_if(free_.begin(), free_.end(), [&](const auto& p) {
            return p->width() == width && p->height() == height;
        });
        if (fits != free_.end()) {
            picture = std::move(*fits);
            free_.erase(fits);
        }
    }
    if (!picture) picture = std::make_unique<VideoPicture>(width, height);
    picture->pts_ns = 0;
    picture->rotationDegrees = 0;
    std::weak_ptr<VideoPicturePool> pool = weak_from_this();
    return std::shared_ptr<VideoPicture>(picture.release(), [pool](VideoPicture* p) { giveBack(pool, p); });
}

void VideoPicturePool::giveBack(const std::weak_ptr<VideoPicturePool>& weak, VideoPicture* picture) {
    std::unique_ptr<VideoPicture> owned(picture);
    const auto pool = weak.lock();
    if (!pool) return;
    std::lock_guard lock(pool->mutex_);
    // Pictures of an older size (the stream changed its size) are not wanted again.
    std::erase_if(pool->free_, [&](const auto& p) { return p->width() != owned->width() || p->height() != owned->height(); });
    if (pool->free_.size() < kKeptFree) pool->free_.push_back(std::move(owned));
}

}  // namespace av
