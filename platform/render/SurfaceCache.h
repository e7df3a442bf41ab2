#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "platform/render/CairoSurfaces.h"

namespace render {

// Keeps one cairo surface per pixel owner (an image, a video frame), so pixels are converted
// once rather than at every drawn frame. An entry goes when its owner is gone.
class SurfaceCache {
public:
    // The surface for the owner's pixels; made on first use. Null for empty pixels.
    cairo_surface_t* surfaceFor(const std::shared_ptr<const void>& owner, const std::uint8_t* rgba, int width,
                                int height, int stride);
    // Drops the entries whose owners have gone; the renderer calls it once per frame.
    void prune();
    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        std::weak_ptr<const void> owner;
        SurfacePtr surface;
    };
    std::unordered_map<const void*, Entry> entries_;
};

}  // namespace render
