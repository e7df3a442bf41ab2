/*
 * Turns an owner's RGBA pixels into a cairo surface once and hands the same surface back on later
 * frames. Entries are keyed by the owner's address and checked against a weak pointer to it.
 * surfaceFor and scaledSurfaceFor both reach entryFor, which stamps the entry with the current
 * frame. beginFrame advances that frame count and evicts the entries whose owner expired or that
 * went undrawn too long. A scaled copy is made only once the same device size has been asked for
 * in two frames running.
 */
#include "platform/render/SurfaceCache.h"

namespace render {

SurfaceCache::Entry* SurfaceCache::entryFor(const std::shared_ptr<const void>& owner, const std::uint8_t* rgba,
                                            int width, int height, int stride) {
    if (!owner) return nullptr;
    auto it = entries_.find(owner.get());
    // An address can come back for a new owner once the old one is gone: the weak owner tells.
    if (it == entries_.end() || it->second.owner.lock() != owner) {
        SurfacePtr surface = surfaceFromRgba(rgba, width, height, stride);
        if (!surface) return nullptr;
        Entry entry;
        entry.owner = owner;
        entry.surface = std::move(surface);
        it = entries_.insert_or_assign(owner.get(), std::move(entry)).first;
    } else if (!it->second.surface) {
        it->second.surface = surfaceFromRgba(rgba, width, height, stride);
        if (!it->second.surface) return nullptr;
    }
    it->second.lastDrawn = frame_;
    return &it->second;
}

cairo_surface_t* SurfaceCache::surfaceFor(const std::shared_ptr<const void>& owner, const std::uint8_t* rgba,
                                          int width, int height, int stride) {
    Entry* entry = entryFor(owner, rgba, width, height, stride);
    return entry ? entry->surface.get() : nullptr;
}

cairo_surface_t* SurfaceCache::scaledSurfaceFor(const std::shared_ptr<const void>& owner, const std::uint8_t* rgba,
                                                int width, int height, int stride, int deviceWidth, int deviceHeight) {
    if (!owner || deviceWidth <= 0 || deviceHeight <= 0 ||
        std::int64_t{deviceWidth} * deviceHeight > kMaximumScaledPixels) {
        return nullptr;
    }
    // The pixels' own size needs no scaling and is served by the plain surface.
    if (deviceWidth == width && deviceHeight == height) return surfaceFor(owner, rgba, width, height, stride);
    auto it = entries_.find(owner.get());
    if (it != entries_.end() && it->second.owner.lock() == owner && it->second.scaled &&
        it->second.scaledWidth == deviceWidth && it->second.scaledHeight == deviceHeight) {
        it->second.lastDrawn = frame_;
        return it->second.scaled.get();
    }
    Entry* entry = entryFor(owner, rgba, width, height, stride);
    if (!entry) return nullptr;
    // This holds when the same size was asked in this frame or the one before. For example, sizes
    // asked at frames 5 and 6 scale at frame 6, while asks at frames 4 and 6 do not. A first ask
    // never matches, since askedWidth starts at 0 and deviceWidth is positive.
    const bool sameAsLastFrame = entry->askedWidth == deviceWidth && entry->askedHeight == deviceHeight &&
                                 entry->askedFrame + 1 >= frame_;
    entry->askedWidth = deviceWidth;
    entry->askedHeight = deviceHeight;
    entry->askedFrame = frame_;
    if (!sameAsLastFrame) return nullptr;
    // Replaces any scaled copy of another size, so an entry keeps at most one.
    entry->scaled = scaledSurface(entry->surface.get(), deviceWidth, deviceHeight);
    if (!entry->scaled) return nullptr;
    entry->scaledWidth = deviceWidth;
    entry->scaledHeight = deviceHeight;
    // The scaled copy serves every frame from now on; the pixels are converted again should
    // another size be asked for.
    entry->surface.reset();
    return entry->scaled.get();
}

void SurfaceCache::beginFrame() {
    ++frame_;
    std::erase_if(entries_, [this](const auto& kv) {
        // At frame 20, a scaled entry last drawn at 17 goes, since 3 > 2, while a plain one drawn
        // at 17 stays until frame 26.
        const std::uint64_t kept = kv.second.scaled ? kScaledFramesKept : kFramesKept;
        return kv.second.owner.expired() || frame_ - kv.second.lastDrawn > kept;
    });
}

}  // namespace render
