#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "platform/render/CairoSurfaces.h"

namespace render {

// Keeps one cairo surface per pixel owner (an image, a video frame), so pixels are converted
// once rather than at every drawn frame. A surface is a second copy of its owner's pixels, so it
// is kept only while frames draw it: an entry goes when its owner is gone, and when none of the
// last kFramesKept frames has drawn it (a cover scrolled away, a view hidden), while its owner
// may live on in an image cache.
class SurfaceCache {
public:
    // Long enough for a view that leaves the screen for a moment to come back without a new
    // conversion; short enough that a fast scroll leaves little behind.
    static constexpr std::uint64_t kFramesKept = 8;
    // A scaled copy holds more pixels than its owner at a window's scale: it goes sooner.
    static constexpr std::uint64_t kScaledFramesKept = 2;
    // A scaled copy larger than this (a picture zoomed far past the screen) is never kept.
    static constexpr std::int64_t kMaximumScaledPixels = std::int64_t{2048} * 2048;

    // The surface for the owner's pixels, made on first use and marked as drawn in this frame.
    // Null for empty pixels.
    cairo_surface_t* surfaceFor(const std::shared_ptr<const void>& owner, const std::uint8_t* rgba, int width,
                                int height, int stride);
    // The owner's pixels scaled to a size in device pixels, as paintSurface would scale them, so
    // a picture that keeps its size on screen (a cover while the feed scrolls) is scaled once,
    // not at every frame. Only a size asked for in two frames running is kept: one that changes
    // at every frame (a picture in an animation) would be scaled as often, plus the keeping.
    // Null until then, and for empty pixels or a size past kMaximumScaledPixels.
    cairo_surface_t* scaledSurfaceFor(const std::shared_ptr<const void>& owner, const std::uint8_t* rgba, int width,
                                      int height, int stride, int deviceWidth, int deviceHeight);
    // Starts a frame: drops the entries whose owners have gone or that have not been drawn for
    // kFramesKept frames. The renderer calls it once before each frame it draws.
    void beginFrame();
    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        std::weak_ptr<const void> owner;
        SurfacePtr surface;       // the pixels as they are; let go while a scaled copy serves
        std::uint64_t lastDrawn = 0;  // the frame that last asked for it
        SurfacePtr scaled;
        int scaledWidth = 0, scaledHeight = 0;
        // The size asked for last, and in which frame.
        int askedWidth = 0, askedHeight = 0;
        std::uint64_t askedFrame = 0;
    };
    // The owner's entry, drawn in this frame, with its pixels converted (again) where needed.
    Entry* entryFor(const std::shared_ptr<const void>& owner, const std::uint8_t* rgba, int width, int height,
                    int stride);
    std::unordered_map<const void*, Entry> entries_;
    std::uint64_t frame_ = 0;
};

}  // namespace render
