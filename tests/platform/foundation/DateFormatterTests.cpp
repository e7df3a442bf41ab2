/*
 * Checks that a DateFormatter built from a pattern and a zone name turns a Date into the expected
 * text in that zone. A parameterised suite runs each FormatCase row through its own formatter. The
 * plain tests cover dates that cannot be shown, the system zone taken from TZ, a decimal-comma C
 * locale, and one formatter shared by several threads.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "platform/foundation/DateFormatter.h"
#include "tests/support/CivilTime.h"
#include "tests/support/TestSupport.h"

using testsupport::utcDate;

namespace {

struct FormatCase {
    const char* name;
    const char* pattern;
    const char* zone;
    ns::Date date;
    const char* expected;
};

// Lets gtest name a failing row by its case name instead of dumping its bytes.
std::ostream& operator<<(std::ostream& os, const FormatCase& c) { return os << c.name; }

class DateFormatting : public ::testing::TestWithParam<FormatCase> {};

TEST_P(DateFormatting, formatsInTheGivenZone) {
    const auto& c = GetParam();
    ns::DateFormatter formatter(c.pattern, std::string(c.zone));
    EXPECT_EQ(formatter.stringFromDate(c.date), c.expected);
}

// Kiritimati is 14 hours ahead of UTC, so 10:00 UTC on 31 Dec reads 00:00 on 1 Jan, and Honolulu
// is 10 hours behind, so 05:00 UTC reads 19:00 the day before. Kolkata's 5:30 turns 03:35:03 into
// 09:05:03. YYYY is the week-based year, and Monday 31 Dec 2018 opens the first week of 2019.
// 59.9999 s must show 999 ms rather than round up to 1000.
INSTANTIATE_TEST_SUITE_P(
    DateFormatter, DateFormatting,
    ::testing::Values(
        FormatCase{"calendarYearAtYearEnd", "yyyy-MM-dd", "UTC", utcDate(2018, 12, 31, 12), "2018-12-31"},
        FormatCase{"weekYearAtYearEnd", "YYYY-MM-dd", "UTC", utcDate(2018, 12, 31, 12), "2019-12-31"},
        FormatCase{"farEastZoneIsInTheNextYear", "yyyy-MM-dd HH:mm", "Pacific/Kiritimati",
                   utcDate(2018, 12, 31, 10), "2019-01-01 00:00"},
        FormatCase{"farWestZoneIsInThePreviousYear", "yyyy-MM-dd HH:mm", "Pacific/Honolulu",
                   utcDate(2019, 1, 1, 5), "2018-12-31 19:00"},
        FormatCase{"halfHourZone", "yyyy-MM-dd_HH:mm:ss", "Asia/Kolkata", utcDate(2016, 3, 7, 3, 35, 3),
                   "2016-03-07_09:05:03"},
        FormatCase{"millisecondsExact", "HH:mm:ss:SSS", "UTC", utcDate(2016, 3, 1, 14, 5, 9, 42), "14:05:09:042"},
        FormatCase{"millisecondsTruncated", "ss:SSS", "UTC", ns::Date(59.9999), "59:999"},
        FormatCase{"beforeTheEpoch", "yyyy-MM-dd HH:mm:ss", "UTC", ns::Date(-1), "1969-12-31 23:59:59"},
        FormatCase{"unknownZoneIsGmt", "HH:mm", "No/Such_Zone", utcDate(2016, 3, 7, 9, 5), "09:05"}),
    [](const auto& info) { return std::string(info.param.name); });

// NaN, both infinities and 1e300 seconds cannot be shown as a calendar date, and each must give
// the empty string.
TEST(DateFormatter, unusableDatesGiveTheEmptyText) {
    ns::DateFormatter formatter("yyyy-MM-dd", std::string("UTC"));
    for (double seconds : {std::nan(""), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(), 1e300}) {
        EXPECT_EQ(formatter.stringFromDate(ns::Date(seconds)), "") << seconds;
    }
}

TEST(DateFormatter, systemZoneFollowsTzWhenTheFormatterIsMade) {
    // TZ is set before the formatter is built, so 20:00 UTC reads as 05:00 the next day in Tokyo,
    // which is UTC+9.
    testsupport::ScopedEnv tz("TZ", std::string("Asia/Tokyo"));
    ns::DateFormatter formatter("yyyy-MM-dd HH:mm");
    EXPECT_EQ(ns::DateFormatter::systemTimeZoneName(), "Asia/Tokyo");
    EXPECT_EQ(formatter.timeZoneName(), "Asia/Tokyo");
    EXPECT_EQ(formatter.stringFromDate(utcDate(2018, 12, 31, 20)), "2019-01-01 05:00");
}

TEST(DateFormatter, decimalCommaLocaleChangesNothing) {
    testsupport::ScopedCLocale german("de_DE.UTF-8");
    // If the host lacks the German locale, the test fails rather than passing without checking
    // anything. A comma decimal separator must not reach the seconds or the milliseconds.
    ASSERT_TRUE(german.installed());
    ns::DateFormatter formatter("yyyy-MM-dd HH:mm:ss:SSS", std::string("UTC"));
    EXPECT_EQ(formatter.stringFromDate(utcDate(2016, 3, 1, 14, 5, 9, 42)), "2016-03-01 14:05:09:042");
}

TEST(DateFormatter, oneFormatterServesSeveralThreadsAtOnce) {
    ns::DateFormatter formatter("yyyy-MM-dd HH:mm:ss:SSS", std::string("UTC"));
    const std::vector<std::pair<ns::Date, std::string>> cases = {
        {utcDate(2016, 3, 1, 14, 5, 9, 42), "2016-03-01 14:05:09:042"},
        {utcDate(1999, 12, 31, 23, 59, 59, 999), "1999-12-31 23:59:59:999"},
        {utcDate(2038, 1, 19, 3, 14, 8, 1), "2038-01-19 03:14:08:001"},
        {utcDate(1970, 1, 1), "1970-01-01 00:00:00:000"},
    };
    // Each thread has its own counter and writes only its own slot, so the counts need no lock.
    std::vector<int> wrong(cases.size(), 0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < cases.size(); ++t) {
        // t is captured by value because the loop variable moves on. The formatter and the
        // counters are captured by reference and outlive the threads through the joins below.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                if (formatter.stringFromDate(cases[t].first) != cases[t].second) ++wrong[t];
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (size_t t = 0; t < cases.size(); ++t) EXPECT_EQ(wrong[t], 0) << cases[t].second;
}

}  // namespace
