#include <gtest/gtest.h>

#include "platform/av/playback/VideoPicturePool.h"

// Playing must not allocate (and fault in) a new picture buffer for every frame.
TEST(VideoPicturePool, aPictureLetGoIsTheNextOneOfItsSize) {
    auto pool = av::VideoPicturePool::make();
    auto first = pool->take(64, 36);
    const std::uint8_t* pixels = first->data();
    first->pts_ns = 5;

    first.reset();
    auto again = pool->take(64, 36);
    auto other = pool->take(32, 18);

    EXPECT_EQ(again->data(), pixels);
    EXPECT_EQ(again->pts_ns, 0) << "a recycled picture starts afresh";
    EXPECT_NE(other->data(), pixels);
    EXPECT_EQ(other->width(), 32);
    EXPECT_GE(other->stride(), 32 * 4);
}

TEST(VideoPicturePool, picturesOutliveTheirPool) {
    auto pool = av::VideoPicturePool::make();
    auto held = pool->take(8, 8);
    pool.reset();
    held->setPixel(7, 7, 0xff102030);
    EXPECT_EQ(held->pixel(7, 7), 0xff102030u);
    held.reset();  // freed, not handed back to a pool that is gone
}
