#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/render/SurfaceCache.h"

namespace {

using render::SurfaceCache;

// Two by two opaque pixels, owned by the vector.
struct Pixels {
    std::shared_ptr<std::vector<std::uint8_t>> owner = std::make_shared<std::vector<std::uint8_t>>(16, 255);
    cairo_surface_t* in(SurfaceCache& cache) const { return cache.surfaceFor(owner, owner->data(), 2, 2, 8); }
};

void frames(SurfaceCache& cache, std::uint64_t n) {
    for (std::uint64_t i = 0; i < n; ++i) cache.beginFrame();
}

TEST(SurfaceCache, pixelsDrawnInEveryFrameAreConvertedOnce) {
    SurfaceCache cache;
    Pixels cover;
    cache.beginFrame();
    cairo_surface_t* first = cover.in(cache);
    ASSERT_NE(first, nullptr);
    for (int frame = 0; frame < 100; ++frame) {
        cache.beginFrame();
        EXPECT_EQ(cover.in(cache), first);
    }
    EXPECT_EQ(cache.size(), 1u);
}

// Pixels that frames stop drawing go after kFramesKept frames although their owner lives on
// (a cover held by the image cache); drawn again later, they are converted anew.
TEST(SurfaceCache, pixelsNotDrawnForSeveralFramesAreLetGoWhileTheirOwnerLives) {
    SurfaceCache cache;
    Pixels shown, scrolledAway;
    cache.beginFrame();
    shown.in(cache);
    scrolledAway.in(cache);

    for (std::uint64_t frame = 0; frame < SurfaceCache::kFramesKept; ++frame) {
        cache.beginFrame();
        shown.in(cache);
    }
    EXPECT_EQ(cache.size(), 2u) << "a moment away keeps the surface";
    cache.beginFrame();
    shown.in(cache);
    EXPECT_EQ(cache.size(), 1u);

    EXPECT_NE(scrolledAway.in(cache), nullptr);
    EXPECT_EQ(cache.size(), 2u);
}

TEST(SurfaceCache, pixelsWhoseOwnerHasGoneAreDroppedAtTheNextFrame) {
    SurfaceCache cache;
    auto frame = std::make_unique<Pixels>();
    cache.beginFrame();
    frame->in(cache);
    frame.reset();
    frames(cache, 1);
    EXPECT_EQ(cache.size(), 0u);
}

}  // namespace
