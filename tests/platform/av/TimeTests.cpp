/*
 * Checks av::Time: the seconds each kind of time answers, exact rational arithmetic across
 * timescales together with special times and overflow, ordering by value, conversion to
 * nanoseconds, and the end and containment of TimeRange.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/av/Time.h"
#include "platform/av/TimeRange.h"

using av::Time;

TEST(Time, secondsOfEveryKindOfTime) {
    struct Case {
        const char* name;
        Time time;
        double seconds;  // NaN where the time has no number
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // At a whole-second timescale, 29.6 s rounds to 30 rather than down to 29. 1e300 s cannot fit
    // as a count at timescale 1e9, so it saturates to +infinity.
    const Case cases[] = {
        {"zero", Time::zero(), 0.0},
        {"rational", Time::make(3, 2), 1.5},
        {"invalid", Time::invalid(), nan},
        {"indefinite", Time::indefinite(), nan},
        {"+inf", Time::positiveInfinity(), inf},
        {"-inf", Time::negativeInfinity(), -inf},
        {"timescale 0 is invalid", Time::make(5, 0), nan},
        {"NaN seconds are invalid", Time::makeWithSeconds(nan, 600), nan},
        {"infinite seconds", Time::makeWithSeconds(inf, 600), inf},
        {"huge seconds saturate", Time::makeWithSeconds(1e300, 1'000'000'000), inf},
        {"whole-second timescale rounds", Time::makeWithSeconds(29.6, 1), 30.0},
        {"negative", Time::makeWithSeconds(-0.25, 4), -0.25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::isnan(c.seconds)) {
            EXPECT_TRUE(std::isnan(c.time.seconds()));
        } else {
            EXPECT_EQ(c.time.seconds(), c.seconds);
        }
    }
    // Indefinite is valid though not numeric, while NaN seconds make an invalid time.
    EXPECT_FALSE(Time::makeWithSeconds(nan, 1).isValid());
    EXPECT_TRUE(Time::indefinite().isValid());
    EXPECT_FALSE(Time::indefinite().isNumeric());
}

TEST(Time, arithmeticIsExactAcrossTimescalesAndFollowsSpecialTimes) {
    // 1/3 + 1/6 is 2/6 + 1/6 = 3/6, which equals 1/2 but stays on timescale 6.
    EXPECT_EQ(Time::make(1, 3) + Time::make(1, 6), Time::make(1, 2));
    EXPECT_EQ((Time::make(1, 3) + Time::make(1, 6)).timescale(), 6);
    // 2.5 s at timescale 600 is 1500/600; 10 s minus that is 7.5 s, which equals 15/2.
    EXPECT_EQ(Time::make(10, 1) - Time::makeWithSeconds(2.5, 600), Time::make(15, 2));
    EXPECT_FALSE((Time::invalid() + Time::make(1, 1)).isValid());
    EXPECT_TRUE((Time::indefinite() + Time::make(1, 1)).isIndefinite());
    EXPECT_TRUE((Time::positiveInfinity() + Time::make(1, 1)).isPositiveInfinity());
    EXPECT_FALSE((Time::positiveInfinity() - Time::positiveInfinity()).isValid());
    // Overflow turns into infinity rather than wrapping around.
    const Time big = Time::make(std::numeric_limits<std::int64_t>::max(), 1);
    EXPECT_TRUE((big + Time::make(1, 1)).isPositiveInfinity());
}

TEST(Time, comparesByValueWhateverTheTimescale) {
    // Equal values compare equal, whatever their timescales.
    EXPECT_EQ(Time::make(1, 1), Time::make(1'000'000'000, 1'000'000'000));
    EXPECT_LT(Time::make(1, 3), Time::make(1, 2));
    // The order runs invalid, negative infinity, numbers, positive infinity, indefinite.
    EXPECT_LT(Time::invalid(), Time::negativeInfinity());
    EXPECT_LT(Time::negativeInfinity(), Time::make(-1000, 1));
    EXPECT_LT(Time::make(1000, 1), Time::positiveInfinity());
    EXPECT_LT(Time::positiveInfinity(), Time::indefinite());
    EXPECT_EQ(Time::fromNanos(1'500'000'000).nanos(), 1'500'000'000);
    // One third of a second is 333,333,333.3 ns, and the fraction is dropped.
    EXPECT_EQ(Time::make(1, 3).nanos(), 333'333'333);
}

TEST(TimeRange, endAndContainment) {
    const auto range = av::TimeRange::fromSeconds(2, 5);
    EXPECT_EQ(range.end().seconds(), 5.0);
    EXPECT_EQ(range.duration.seconds(), 3.0);
    // The range from 2 to 5 s holds its start but not its end.
    EXPECT_TRUE(range.containsTime(Time::make(2, 1)));
    EXPECT_FALSE(range.containsTime(Time::make(5, 1)));
}
