/*
 * Tests the log formatter's line form, its time zone and locale handling, and its date formatters.
 * There is one shared formatter, made at the first init() from the process's zone and locale, and
 * a formatter cached per thread in a thread dictionary. A global environment fixes TZ and LC_ALL
 * before any test, so the expected times read 14 hours ahead of UTC. The remaining tests check
 * which thread keeps the shared formatter, how a dictionary's cached entry is taken, made or
 * replaced, the digits and calendar years of other locales, and that lines stay whole and equal
 * when formatted on several threads.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <thread>
#include <vector>

#include "logformatter/JRMLogFormatter.h"
#include "platform/foundation/ThreadDictionary.h"
#include "platform/sdk/logging/CapturingLogger.h"
#include "platform/sdk/logging/Log.h"
#include "tests/support/CivilTime.h"
#include "tests/support/TestSupport.h"

using testsupport::utcDate;

namespace {

// The shared date formatter takes the process's zone and locale once, at the first init(); every
// test in this program sees the same far zone (UTC+14) and the POSIX locale, set before any test
// runs.
class FarTimeZone : public ::testing::Environment {
public:
    void SetUp() override {
        // The last argument 1 overwrites any value the environment already has.
        setenv("TZ", "Pacific/Kiritimati", 1);
        setenv("LC_ALL", "C", 1);
    }
};
// Registered during static initialisation, so it runs before any test. Google Test takes ownership
// of the environment.
[[maybe_unused]] const auto* const kFarTimeZone = ::testing::AddGlobalTestEnvironment(new FarTimeZone);

sdk::LogMessage messageAt(ns::Date timestamp, std::uint32_t flag, std::string text) {
    sdk::LogMessage m;
    m.timestamp = timestamp;
    m.flag = flag;
    m.file = "/build/QXUtility/Store/QXStore.cpp";
    m.fileName = sdk::LogMessage::fileNameOf(m.file);
    m.function = "objectForKey:";
    m.line = 32;
    m.message = std::move(text);
    return m;
}

struct LineCase {
    const char* name;
    ns::Date timestamp;  // 14 hours behind the zone's clock
    std::uint32_t flag;
    const char* text;
    const char* expected;
};

std::ostream& operator<<(std::ostream& os, const LineCase& c) { return os << c.name; }

class LogLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(LogLine, hasTheExactForm) {
    const auto& c = GetParam();
    EXPECT_EQ(JRMLogFormatter::init()->formatLogLine(messageAt(c.timestamp, c.flag, c.text)), c.expected);
}

// 00:05:09.042 UTC is 14:05:09.042 in the zone, the time every expected line shows.
const ns::Date kStoreWarningTime = utcDate(2016, 3, 1, 0, 5, 9, 42);

// Flags 1, 2, 4, 8 and 16 give E, W, I, D and V. 3 sets two bits and gives V. The last two cases
// cross midnight: 09:59:59.999 UTC stays on 2018-12-31, while 10:00 UTC becomes 2019-01-01 00:00.
INSTANTIATE_TEST_SUITE_P(
    JRMLogFormatter, LogLine,
    ::testing::Values(
        LineCase{"storeWarning", kStoreWarningTime, 2, "Invalid paremeters: key=(null)",
                 "(2016-03-01 14:05:09:042) [QXStore objectForKey:][W:32]: Invalid paremeters: key=(null)"},
        LineCase{"error", kStoreWarningTime, 1, "m", "(2016-03-01 14:05:09:042) [QXStore objectForKey:][E:32]: m"},
        LineCase{"info", kStoreWarningTime, 4, "m", "(2016-03-01 14:05:09:042) [QXStore objectForKey:][I:32]: m"},
        LineCase{"debug", kStoreWarningTime, 8, "m", "(2016-03-01 14:05:09:042) [QXStore objectForKey:][D:32]: m"},
        LineCase{"verbose", kStoreWarningTime, 16, "m", "(2016-03-01 14:05:09:042) [QXStore objectForKey:][V:32]: m"},
        LineCase{"combinedFlagsAreVerbose", kStoreWarningTime, 3, "m",
                 "(2016-03-01 14:05:09:042) [QXStore objectForKey:][V:32]: m"},
        LineCase{"textIsNotAFormat", kStoreWarningTime, 1, "%@ %% %d",
                 "(2016-03-01 14:05:09:042) [QXStore objectForKey:][E:32]: %@ %% %d"},
        LineCase{"lastMillisecondOfTheYearKeepsTheCalendarYear", utcDate(2018, 12, 31, 9, 59, 59, 999), 2, "m",
                 "(2018-12-31 23:59:59:999) [QXStore objectForKey:][W:32]: m"},
        LineCase{"zoneCarriesIntoTheNextYear", utcDate(2018, 12, 31, 10), 2, "m",
                 "(2019-01-01 00:00:00:000) [QXStore objectForKey:][W:32]: m"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JRMLogFormatter, formattersMadeOnTwoThreadsShareOneDateFormatter) {
    const ns::DateFormatter* first = nullptr;
    const ns::DateFormatter* second = nullptr;
    bool secondKeepsOne = true;
    std::thread a([&] {
        JRMLogFormatter::init();
        first = &JRMLogFormatter::sharedDateFormatter();
    });
    // Joining a before starting b makes a the thread that makes the shared formatter.
    a.join();
    std::thread b([&] {
        JRMLogFormatter::init();
        second = &JRMLogFormatter::sharedDateFormatter();
        secondKeepsOne = ns::ThreadDictionary::current().containsKey(JRMLogFormatter::kCachedDateFormatterKey);
    });
    b.join();
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->timeZoneName(), "Pacific/Kiritimati");
    // Only the thread that made the shared formatter keeps it in its dictionary.
    EXPECT_FALSE(secondKeepsOne);
    const auto here = ns::ThreadDictionary::current().objectForKey<const ns::DateFormatter>(
        JRMLogFormatter::kCachedDateFormatterKey);
    // This thread may or may not hold a formatter under the key, depending on which tests ran here
    // earlier. If it does, it must be the shared one.
    if (here) {
        EXPECT_EQ(here.get(), first);
    }
}

TEST(JRMLogFormatter, aThreadsCachedFormatterIsTakenOrMadeAndStored) {
    const std::string key = JRMLogFormatter::kCachedDateFormatterKey;
    ns::ThreadDictionary empty;
    // An empty dictionary gets a new formatter stored under the key, and a second call returns
    // that same object.
    const auto made = JRMLogFormatter::cachedDateFormatter(empty);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(empty.objectForKey<const ns::DateFormatter>(key), made);
    EXPECT_EQ(JRMLogFormatter::cachedDateFormatter(empty), made);

    ns::ThreadDictionary holding;
    auto own = std::make_shared<const ns::DateFormatter>("HH:mm", std::string("UTC"));
    holding.setObject(own, key);
    // A stored formatter is returned as it is, even one with another pattern and zone.
    EXPECT_EQ(JRMLogFormatter::cachedDateFormatter(holding), own);

    // Something else under the key is no date formatter: a new one takes its place.
    ns::ThreadDictionary other;
    other.setObject(std::make_shared<std::string>("not a formatter"), key);
    const auto replaced = JRMLogFormatter::cachedDateFormatter(other);
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(other.objectForKey<const ns::DateFormatter>(key), replaced);
}

TEST(JRMLogFormatter, aNewFormatterWritesTheTimeInTheUsersLocale) {
    const std::pair<const char*, const char*> cases[] = {
        {"C", "2016-03-01 14:05:09:042"},
        {"de_DE.UTF-8", "2016-03-01 14:05:09:042"},  // a decimal comma changes nothing here
        {"ar_EG.UTF-8", "٢٠١٦-٠٣-٠١ ١٤:٠٥:٠٩:٠٤٢"},
        {"hi_IN@numbers=deva", "२०१६-०३-०१ १४:०५:०९:०४२"},
        {"th_TH.UTF-8", "2559-03-01 14:05:09:042"},  // the Buddhist calendar's year
    };
    for (const auto& [locale, time] : cases) {
        testsupport::ScopedEnv lcAll("LC_ALL", locale);
        // A fresh dictionary each time makes a new formatter under that iteration's LC_ALL. In the
        // Thai case, 2016 plus 543 gives the year 2559.
        ns::ThreadDictionary dictionary;
        EXPECT_EQ(JRMLogFormatter::cachedDateFormatter(dictionary)->stringFromDate(kStoreWarningTime), time) << locale;
    }
}

TEST(JRMLogFormatter, twoThreadsLoggingThroughItGetWholeLines) {
    sdk::Log log;
    auto capture = std::make_shared<sdk::CapturingLogger>();
    capture->setLogFormatter(JRMLogFormatter::init());
    log.addLogger(capture);
    constexpr int kPerThread = 200;
    auto writer = [&](std::uint32_t flag, const char* function) {
        for (int i = 0; i < kPerThread; ++i) {
            // Each thread logs 200 messages, with the loop index as both the line number and the
            // text.
            log.log(true, sdk::LogLevelAll, flag, 0, "/src/Feed.cpp", function, i, std::nullopt, std::to_string(i));
        }
    };
    std::thread a(writer, sdk::LogFlagError, "load"), b(writer, sdk::LogFlagWarning, "refresh");
    a.join();
    b.join();
    // Flushing before reading makes all 400 lines available to the capture.
    log.flush();

    const std::regex form(R"(\(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}:\d{3}\) \[Feed (load|refresh)\]\[(E|W):(\d+)\]: (\d+))");
    const auto lines = capture->lines();
    ASSERT_EQ(lines.size(), 2u * kPerThread);
    for (const auto& line : lines) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, form)) << line;
        // load lines must be E and refresh lines W, and each line number must equal its text, so
        // lines mixed across threads fail the match.
        EXPECT_EQ(match[1] == "load", match[2] == "E") << line;
        EXPECT_EQ(match[3], match[4]) << line;
    }
}

TEST(JRMLogFormatter, concurrentFormattingGivesTheSameLines) {
    auto formatter = JRMLogFormatter::init();
    const auto message = messageAt(kStoreWarningTime, 2, "m");
    const std::string expected = "(2016-03-01 14:05:09:042) [QXStore objectForKey:][W:32]: m";
    std::vector<int> wrong(4, 0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < wrong.size(); ++t) {
        threads.emplace_back([&, t] {
            // Each thread counts its mismatches in its own slot, so the threads share only the
            // formatter.
            for (int i = 0; i < 1000; ++i) wrong[t] += formatter->formatLogLine(message) != expected;
        });
    }
    for (auto& thread : threads) thread.join();
    for (int w : wrong) EXPECT_EQ(w, 0);
}

}  // namespace
