#include <gtest/gtest.h>

#include <limits>

#include "platform/render/FramePacer.h"

using ns::millis;
using ns::Nanos;

namespace {

struct PaceCase {
    const char* name;
    Nanos now;
    Nanos lastFrame;
    bool animating;
    Nanos nextDeadline;  // -1: none
    Nanos nextPicture;   // -1: no video has a newer picture coming
    Nanos expected;
};

std::ostream& operator<<(std::ostream& os, const PaceCase& c) { return os << c.name; }

class Pacing : public ::testing::TestWithParam<PaceCase> {};

// 50 Hz makes the frame interval a round 20 ms; idle sleeps are capped at one second.
TEST_P(Pacing, sleepsUntilTheNextFrameOrDeadlineAndNeverBusyWaitsOrOversleeps) {
    const auto& c = GetParam();
    render::FramePacer pacer(50, ns::seconds(1));
    EXPECT_EQ(pacer.sleepFor(c.now, c.lastFrame, c.animating, c.nextDeadline, c.nextPicture), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    FramePacer, Pacing,
    ::testing::Values(
        PaceCase{"idleWithoutDeadlineSleepsTheCap", millis(1000), millis(0), false, -1, -1, ns::seconds(1)},
        PaceCase{"idleWakesForTheTimer", millis(1000), millis(0), false, millis(1300), -1, millis(300)},
        PaceCase{"idleDeadlineBeyondTheCap", millis(1000), millis(0), false, millis(5000), -1, ns::seconds(1)},
        PaceCase{"overdueDeadlineDoesNotWait", millis(1000), millis(0), false, millis(900), -1, 0},
        PaceCase{"animatingWaitsForTheNextFrame", millis(1005), millis(1000), true, -1, -1, millis(15)},
        PaceCase{"animatingTimerBeforeTheFrame", millis(1005), millis(1000), true, millis(1010), -1, millis(5)},
        PaceCase{"animatingLateFrameDrawsAtOnce", millis(1050), millis(1000), true, -1, -1, 0},
        // A video between its pictures (30 a second on a 50 Hz display) sleeps until the next one.
        PaceCase{"videoSleepsUntilItsNextPicture", millis(1001), millis(1000), false, -1, millis(1033), millis(32)},
        PaceCase{"videoPictureDueBeforeTheNextRefresh", millis(1001), millis(1000), false, -1, millis(1005), millis(19)},
        PaceCase{"videoTimerBeforeThePicture", millis(1001), millis(1000), false, millis(1010), millis(1033), millis(9)},
        // Said due but not drawn (its time was not known): looked for again a refresh later.
        PaceCase{"videoPictureOverdueIsLookedForAtTheNextRefresh", millis(1100), millis(1000), false, -1, millis(1100),
                 millis(20)},
        PaceCase{"pausedVideoSleepsLikeIdle", millis(1100), millis(1000), false, -1, -1, ns::seconds(1)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FramePacer, aDisplayWithoutAUsableRateIsPacedAtSixtyHertz) {
    for (double rate : {0.0, -30.0, 1e9, std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_EQ(render::FramePacer(rate).frameInterval(), ns::seconds(1.0 / 60)) << rate;
    }
    EXPECT_EQ(render::FramePacer(120).frameInterval(), ns::seconds(1.0 / 120));
}

}  // namespace
