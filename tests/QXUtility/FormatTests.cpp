/*
 * Checks the text formatters for byte sizes, durations, counts, dates and MD5 digests against
 * fixed tables. The tables sit at the edges where the unit or rounding changes, and at the largest
 * 64-bit value. The number tables run once in the default locale and again under a decimal-comma
 * locale, which must not change any text. The date tests set TZ and the locale variables through
 * scoped guards, so the formatters must read them at each call.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "QXUtility/QXUtility+Format.h"
#include "tests/support/CivilTime.h"
#include "tests/support/TestSupport.h"

using testsupport::utcDate;

namespace {

// The largest 64-bit value, used to show that no formatter overflows.
constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();

struct NumberCase {
    std::uint64_t value;
    const char* expected;
};

// Below 1024 the count stays in bytes. KB and MB round any remainder up, so 1025 gives 2KB and
// 1048575 gives 1024KB. From 1024 MB on, the value is written in GB with two decimals, and 2^64 -
// 1 bytes is just under 2^34 GB, shown as 17179869184.00GB.
const std::vector<NumberCase> kDiskSizes = {
    {0, "0B"},
    {1023, "1023B"},
    {1024, "1KB"},  // an exact multiple is not rounded up
    {1025, "2KB"},
    {1536, "2KB"},
    {1'048'575, "1024KB"},
    {1'048'576, "1MB"},
    {1'048'577, "2MB"},
    {1'073'741'823, "1024MB"},
    {1'073'741'824, "1.00GB"},
    {1'610'612'736, "1.50GB"},
    {kMax, "17179869184.00GB"},
};

// Input is in milliseconds, and anything under a second is dropped. Under an hour the text is
// minutes and padded seconds; from 3600000 on, hours are added without limit. For example, 2^31
// seconds is 596523 h 14 min 8 s.
const std::vector<NumberCase> kDurations = {
    {0, "0:00"},
    {999, "0:00"},
    {61'500, "1:01"},
    {3'599'999, "59:59"},
    {3'600'000, "1:00:00"},
    {36'061'000, "10:01:01"},
    {360'000'000, "100:00:00"},
    {2'147'483'648'000, "596523:14:08"},  // past 32-bit seconds
    {kMax, "5124095576030:25:51"},
};

// Counts are truncated, not rounded, to whole thousands, millions and billions, so 1500 gives 1k
// and 2^64 - 1 gives 18446744073b.
const std::vector<NumberCase> kCounts = {
    {0, "0"},
    {999, "999"},
    {1'000, "1k"},
    {1'500, "1k"},
    {999'999, "999k"},
    {1'000'000, "1m"},
    {999'999'999, "999m"},
    {2'500'000'000, "2b"},
    {kMax, "18446744073b"},
};

// Shared by the two tests below, so both locales check the same tables.
void expectAllFormatters() {
    for (const auto& c : kDiskSizes) EXPECT_EQ(QXUtility::diskSizeToHumanString(c.value), c.expected) << c.value;
    for (const auto& c : kDurations) EXPECT_EQ(QXUtility::timeToHumanString(c.value), c.expected) << c.value;
    for (const auto& c : kCounts) EXPECT_EQ(QXUtility::numberToHumanString(c.value), c.expected) << c.value;
}

TEST(QXUtilityFormat, sizesDurationsAndCountsAtTheirBoundaries) { expectAllFormatters(); }

TEST(QXUtilityFormat, decimalCommaLocaleChangesNoText) {
    testsupport::ScopedCLocale german("de_DE.UTF-8");
    // installed() stops the test on a host that lacks the locale rather than passing it vacuously.
    ASSERT_TRUE(german.installed());
    expectAllFormatters();
}

struct DateCase {
    const char* name;
    const char* zone;
    ns::Date date;
    const char* datetime;
    const char* day;
};

// LC_ALL=C fixes the digits, so only the zone decides the text. At UTC+14, 19:05 UTC on the 6th is
// 09:05 on the 7th; at UTC-11, 05:00 UTC on New Year's Day is 18:00 on the last day of the old
// year.
TEST(QXUtilityFormat, dateTextsUseTheSystemZoneAndTheCalendarYear) {
    testsupport::ScopedEnv posix("LC_ALL", "C");
    const std::vector<DateCase> cases = {
        {"utc", "UTC", utcDate(2016, 3, 7, 9, 5, 3), "2016-03-07_09:05:03", "2016-03-07"},
        {"farEast", "Pacific/Kiritimati", utcDate(2016, 3, 6, 19, 5, 3), "2016-03-07_09:05:03", "2016-03-07"},
        {"lastDayOfTheYear", "UTC", utcDate(2018, 12, 31, 12), "2018-12-31_12:00:00", "2018-12-31"},
        {"farEastIsAlreadyInTheNewYear", "Pacific/Kiritimati", utcDate(2018, 12, 31, 12), "2019-01-01_02:00:00",
         "2019-01-01"},
        {"farWestIsStillInTheOldYear", "Pacific/Pago_Pago", utcDate(2019, 1, 1, 5), "2018-12-31_18:00:00",
         "2018-12-31"},
    };
    for (const auto& c : cases) {
        testsupport::ScopedEnv tz("TZ", std::string(c.zone));
        EXPECT_EQ(QXUtility::currentDatetimeString(c.date), c.datetime) << c.name;
        EXPECT_EQ(QXUtility::dateToHumanString(c.date), c.day) << c.name;
    }
}

TEST(QXUtilityFormat, dateTextsFollowTheUsersLocale) {
    testsupport::ScopedEnv tz("TZ", std::string("UTC"));
    using Env = std::optional<std::string>;
    const struct {
        Env lcAll, lcTime, lang;
        ns::Date date;
        const char* datetime;
        const char* day;
    } cases[] = {
        // Nothing set, or C: the POSIX locale.
        {std::nullopt, std::nullopt, std::nullopt, utcDate(2016, 3, 7, 9, 5, 3), "2016-03-07_09:05:03", "2016-03-07"},
        {"C", "ar_EG.UTF-8", "ar_EG.UTF-8", utcDate(2016, 3, 7, 9, 5, 3), "2016-03-07_09:05:03", "2016-03-07"},
        // A decimal-comma locale writes dates with the same digits.
        {std::nullopt, std::nullopt, "de_DE.UTF-8", utcDate(2016, 3, 7, 9, 5, 3), "2016-03-07_09:05:03", "2016-03-07"},
        // Locales with digits of their own; LC_TIME before LANG, LC_ALL before both.
        {std::nullopt, "ar_EG.UTF-8", "de_DE.UTF-8", utcDate(2016, 3, 7, 9, 5, 3), "٢٠١٦-٠٣-٠٧_٠٩:٠٥:٠٣", "٢٠١٦-٠٣-٠٧"},
        {"hi_IN@numbers=deva", "de_DE.UTF-8", std::nullopt, utcDate(2016, 3, 7, 9, 5, 3), "२०१६-०३-०७_०९:०५:०३",
         "२०१६-०३-०७"},
        // A locale with a calendar of its own counts its own years.
        {std::nullopt, std::nullopt, "th_TH.UTF-8", utcDate(2016, 3, 7, 9, 5, 3), "2559-03-07_09:05:03", "2559-03-07"},
        // Weeks starting on Sunday would make this 2019 in the week-based year.
        {std::nullopt, std::nullopt, "en_US.UTF-8", utcDate(2018, 12, 31, 12), "2018-12-31_12:00:00", "2018-12-31"},
    };
    // In the Thai row the year is counted in that locale's calendar, 2016 + 543 = 2559, while
    // month, day and time stay as in UTC.
    for (const auto& c : cases) {
        testsupport::ScopedEnv lcAll("LC_ALL", c.lcAll), lcTime("LC_TIME", c.lcTime), lang("LANG", c.lang);
        EXPECT_EQ(QXUtility::currentDatetimeString(c.date), c.datetime) << c.datetime;
        EXPECT_EQ(QXUtility::dateToHumanString(c.date), c.day) << c.datetime;
    }
}

TEST(QXUtilityFormat, currentDatetimeStringDefaultsToNow) {
    testsupport::ScopedEnv tz("TZ", std::string("UTC"));
    testsupport::ScopedEnv posix("LC_ALL", "C");
    const auto before = QXUtility::currentDatetimeString(ns::Date::now());
    const auto now = QXUtility::currentDatetimeString();
    const auto after = QXUtility::currentDatetimeString(ns::Date::now());
    // In the C locale the zero-padded, fixed-width text sorts as time does. So string comparison
    // shows the default lies between the two explicit calls.
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
}

TEST(QXUtilityFormat, md5OfTextsBeforeTheirFirstZeroByte) {
    const std::vector<std::pair<std::optional<std::string>, std::string>> cases = {
        {std::string(), "d41d8cd98f00b204e9800998ecf8427e"},
        {std::string("abc"), "900150983cd24fb0d6963f7d28e17f72"},
        {std::string("a\0bc", 4), "0cc175b9c0f1b6a831c399e269772661"},  // the digest of "a"
        {std::string("\0abc", 4), "d41d8cd98f00b204e9800998ecf8427e"},
        {std::string("\xC3\xA9"), "66ddcd97cfdeabb2f6fb8a999b4bc76f"},
        {std::nullopt, ""},
    };
    // Text after the first zero byte is ignored, so "a\0bc" hashes like "a" and a leading zero
    // byte like the empty text. An absent text gives an empty string instead of a digest.
    for (const auto& [text, digest] : cases) EXPECT_EQ(QXUtility::MD5StringWithKey(text), digest) << digest;
}

}  // namespace
