#include <gtest/gtest.h>

#include "platform/av/playback/PlaybackClock.h"

namespace {

struct ClockFixture {
    std::shared_ptr<ns::VirtualClock> loop = std::make_shared<ns::VirtualClock>();
    av::PlaybackClock clock{loop};
};

}  // namespace

// Time never runs ahead of the data; once more data has come it goes on from where it stood,
// not from where it would have been.
TEST(PlaybackClock, neverPassesItsLimitAndGoesOnFromItWhenTheLimitMoves) {
    ClockFixture f;
    f.clock.set(0, true, 1.0);
    f.clock.setLimit(ns::seconds(1));

    f.loop->advance(ns::seconds(3));
    EXPECT_EQ(f.clock.position_ns(), ns::seconds(1));
    f.clock.setLimit(ns::seconds(5));
    EXPECT_EQ(f.clock.position_ns(), ns::seconds(1));
    f.loop->advance(ns::millis(500));
    EXPECT_EQ(f.clock.position_ns(), ns::millis(1500));
}

TEST(PlaybackClock, tellsWhenAPictureIsDueOnlyWhileItRunsTowardsIt) {
    ClockFixture f;
    f.clock.set(ns::seconds(1), true, 2.0);
    f.clock.setLimit(ns::seconds(2));

    EXPECT_EQ(f.clock.timeUntil(ns::millis(500)), 0);
    EXPECT_EQ(f.clock.timeUntil(ns::millis(1500)), ns::millis(250));  // twice as fast
    EXPECT_EQ(f.clock.timeUntil(ns::seconds(3)), std::nullopt) << "beyond the data";
    f.clock.set(ns::seconds(1), false, 2.0);
    EXPECT_EQ(f.clock.timeUntil(ns::millis(1500)), std::nullopt) << "paused";
}
