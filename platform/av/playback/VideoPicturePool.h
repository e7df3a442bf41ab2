#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "platform/av/VideoPicture.h"

namespace av {

// Pictures for one decoder, reused once nobody holds them any more, so playing allocates (and
// faults in) a handful of buffers rather than one at every frame. A picture still held when the
// pool is gone is simply freed. Any thread may take pictures and let them go.
class VideoPicturePool : public std::enable_shared_from_this<VideoPicturePool> {
public:
    static std::shared_ptr<VideoPicturePool> make() { return std::shared_ptr<VideoPicturePool>(new VideoPicturePool()); }

    // A picture of the size, recycled when one is free; it comes back when its last holder lets go.
    std::shared_ptr<VideoPicture> take(int width, int height);

private:
    VideoPicturePool() = default;
    static void giveBack(const std::weak_ptr<VideoPicturePool>& pool, VideoPicture* picture);

    std::mutex mutex_;  // guards free_
    std::vector<std::unique_ptr<VideoPicture>> free_;
};

}  // namespace av
