#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <regex>
#include <string>

#include "QXUtility/QXUtility+Frame.h"
#include "QXUtility/QXUtility+Log.h"
#include "QXUtility/SystemLog.h"
#include "app/ConsoleLog.h"
#include "platform/foundation/Console.h"
#include "tests/support/TestSupport.h"

namespace {

// What the console shows after the library did one thing with the console log attached.
std::string consoleAfter(const std::function<void(sdk::Log&)>& act) {
    sdk::Log log;
    attachConsoleLog(log);
    testsupport::ConsoleCapture console;
    act(log);
    log.flush();
    return console.text();
}

}  // namespace

// The system log's plain lines show as they are, one entry each, behind the program's name and
// id; the logging framework's warnings and errors carry the log-line formatter's fields.
TEST(ConsoleLog, systemLinesShowAsTheyAreAndFrameworkMessagesFormatted) {
    struct Case {
        const char* name;
        std::function<void(sdk::Log&)> act;
        std::string expected;  // a pattern for the whole of what the console shows
    };
    const std::string entry = std::regex_replace(ns::Console::entry(""), std::regex(R"([\[\]])"), R"(\$&)");
    const std::string time = R"(\(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3}\))";
    const std::vector<Case> cases = {
        {"frameLine", [](sdk::Log& log) { QXUtility::QXFrame::printFrame({10.7, -3.2, 320, 480}, log); },
         entry + R"(Frame: , origin: 10x-3, size: 320x480, ratio \(w/h\): 0\.67\n)"},
        // The bitmap helpers end some of their lines with a line feed, which ends the entry.
        {"bitmapLineWithItsOwnLineFeed",
         [](sdk::Log& log) { QXUtility::systemLog("Error allocating memory for bitmap\n", log); },
         entry + R"(Error allocating memory for bitmap\n)"},
        {"storeWarning",
         [](sdk::Log& log) {
             QXUtility::QXLog::warn(std::string("Invalid paremeters: key=(null)"), "objectForKey:", "/src/QXStore.cpp", 32, log);
         },
         entry + time + R"( \[QXStore objectForKey:\]\[W:32\]: Invalid paremeters: key=\(null\)\n)"},
        {"errorWithFormatCharacters",
         [](sdk::Log& log) { QXUtility::QXLog::error(std::string("50%% of %@"), "load", "/src/Feed.cpp", 7, log); },
         entry + time + R"( \[Feed load\]\[E:7\]: 50%% of %@\n)"},
    };
    for (const auto& c : cases) {
        const std::string shown = consoleAfter(c.act);
        EXPECT_TRUE(std::regex_match(shown, std::regex(c.expected))) << c.name << ": " << shown;
    }
}

// The app itself attaches it: a feed that cannot be reached shows the feed client's error line.
TEST(ConsoleLog, theAppPrintsItsLogOnStandardError) {
    testsupport::TempDir work;
    testsupport::ScopedEnv home("CLIPVORA_HOME", (work.path() / "home").string());
    testsupport::ScopedEnv keychain("CLIPVORA_KEYCHAIN_DIR", (work.path() / "keychain").string());
    // Port 1 on loopback refuses at once.
    testsupport::ScopedEnv feed("CLIPVORA_FEED_HOST", "http://127.0.0.1:1");
    testsupport::ScopedEnv ads("CLIPVORA_AD_ENDPOINT", "http://127.0.0.1:1/ads");
    testsupport::ScopedEnv params("CLIPVORA_ANALYTICS_ENDPOINT", "http://127.0.0.1:1/params");
    testsupport::ScopedEnv probe("CLIPVORA_REACHABILITY_PROBE", "http://127.0.0.1:1/probe");
    const std::string command = std::string(CLIPVORA_APP) + " --offscreen --seconds 1 --interval 10 --snapshots " +
                                (work.path() / "snapshots").string() + " > /dev/null";
    testsupport::ConsoleCapture console;
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_TRUE(std::regex_search(console.text(), std::regex(R"(clipvora\[\d+\]: \(.*\) \[DataManager \w+\]\[E:\d+\]: 错误)")))
        << console.text();
}
