#include "platform/render/SurfaceCache.h"

namespace render {

cairo_surface_t* SurfaceCache::surfaceFor(const std::shared_ptr<const void>& owner, const std::uint8_t* rgba,
                                          int width, int height, int stride) {
    if (!owner) return nullptr;
    auto it = entries_.find(owner.get());
    // An address can come back for a new owner once the old one is gone: the weak owner tells.
    if (it != entries_.end() && it->second.owner.lock() == owner) {
        it->second.lastDrawn = frame_;
        return it->second.surface.get();
    }
    SurfacePtr surface = surfaceFromRgba(rgba, width, height, stride);
    if (!surface) return nullptr;
    cairo_surface_t* raw = surface.get();
    entries_[owner.get()] = Entry{owner, std::move(surface), frame_};
    return raw;
}

void SurfaceCache::beginFrame() {
    ++frame_;
    std::erase_if(entries_, [this](const auto& kv) {
        return kv.second.owner.expired() || frame_ - kv.second.lastDrawn > kFramesKept;
    });
}

}  // namespace render
