#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "platform/av/playback/FrameQueue.h"
#include "platform/av/playback/PlaybackClock.h"

using namespace std::chrono_literals;

namespace {

std::shared_ptr<av::VideoPicture> pictureAt(ns::Nanos pts_ns) {
    auto p = std::make_shared<av::VideoPicture>(2, 2);
    p->pts_ns = pts_ns;
    return p;
}

// A queue of four pictures at 0, 40, 80 and 120 ms, full, on a standing clock.
struct FullQueue {
    std::shared_ptr<ns::VirtualClock> loop = std::make_shared<ns::VirtualClock>();
    std::shared_ptr<av::PlaybackClock> clock = std::make_shared<av::PlaybackClock>(loop);
    av::FrameQueue queue{4, clock};

    FullQueue() {
        for (int i = 0; i < 4; ++i) queue.push(pictureAt(ns::millis(40) * i), 0);
    }
    // A decoder pushing the next picture, on a thread of its own.
    std::future<bool> pushNext(std::uint64_t serial) {
        return std::async(std::launch::async, [this, serial] { return queue.push(pictureAt(ns::millis(160)), serial); });
    }
};

}  // namespace

// Nobody draws (no window), yet the decoder must keep up with the clock rather than stall.
TEST(FrameQueue, aFullQueueLetsItsDecoderOnOnceTheClockHasPassedThePictures) {
    FullQueue f;
    auto pushed = f.pushNext(0);
    EXPECT_EQ(pushed.wait_for(50ms), std::future_status::timeout) << "room before anything was due";

    f.clock->set(ns::millis(100), false, 1.0);
    f.queue.clockChanged();

    ASSERT_EQ(pushed.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(pushed.get());
    EXPECT_EQ(f.queue.takeDue(ns::millis(100))->pts_ns, ns::millis(80)) << "the newest due picture";
}

TEST(FrameQueue, aSeekReleasesAWaitingDecoderAndDropsWhatIsStale) {
    FullQueue f;
    auto stale = f.pushNext(0);

    f.queue.setSerial(1);

    ASSERT_EQ(stale.wait_for(10s), std::future_status::ready);
    EXPECT_FALSE(stale.get());
    EXPECT_EQ(f.queue.size(), 0u);
    EXPECT_TRUE(f.queue.push(pictureAt(0), 1));
}
