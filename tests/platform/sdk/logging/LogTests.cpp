/*
 * Tests sdk::Log, which turns each log call into a LogMessage and hands it to every registered
 * logger whose level admits the flag, optionally through that logger's formatter. A call is
 * asynchronous when its first argument is true; flush() waits until queued messages are delivered,
 * while a synchronous call delivers before returning. CapturingLogger records delivered messages
 * and lines, and SpdlogLogger writes lines into an spdlog logger. The tests check copied call
 * data, file-name derivation, level filtering, that text is never treated as a format, per-thread
 * ordering, re-entrant logging, removal and delivery when a Log is destroyed.
 */
#include <gtest/gtest.h>

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/sdk/logging/CapturingLogger.h"
#include "platform/sdk/logging/Log.h"
#include "platform/sdk/logging/SpdlogLogger.h"

namespace {

using sdk::LogFlagDebug;
using sdk::LogFlagError;
using sdk::LogFlagInfo;
using sdk::LogFlagVerbose;
using sdk::LogFlagWarning;
using sdk::LogLevelAll;

// Always asynchronous, with file "/src/app/Feed.cpp", so formatted lines start with the file name
// "Feed".
void logAsync(sdk::Log& log, std::uint32_t flag, const std::optional<std::string>& text,
              sdk::LogLevel level = LogLevelAll) {
    log.log(true, level, flag, 0, "/src/app/Feed.cpp", "load", 7, std::nullopt, text);
}

// Builds the line from the file name, ":", the message and "!", with no case change; "Feed:" plus
// text plus "!" in the tests below.
class UpperCaseFormatter final : public sdk::LogFormatter {
public:
    std::string formatLogLine(const sdk::LogMessage& m) override { return m.fileName + ":" + m.message + "!"; }
};

TEST(Log, messageCarriesCopiesOfEverythingTheCallGave) {
    sdk::Log log;
    auto capture = std::make_shared<sdk::CapturingLogger>();
    log.addLogger(capture);
    {
        std::string file = "/src/QXUtility/Store/QXStore.cpp";
        std::string function = "objectForKey:";
        log.log(true, LogLevelAll, LogFlagWarning, 3, file, function, 32, std::string("tag"), std::string("text"));
        file.assign(file.size(), 'x');  // the call's texts may go away before delivery
        function.assign(function.size(), 'x');
    }
    // The call was asynchronous, so the messages are only read after flush.
    log.flush();
    const auto messages = capture->messages();
    ASSERT_EQ(messages.size(), 1u);
    const auto& m = messages[0];
    EXPECT_EQ(m.message, "text");
    EXPECT_EQ(m.flag, LogFlagWarning);
    EXPECT_EQ(m.level, LogLevelAll);
    EXPECT_EQ(m.context, 3);
    EXPECT_EQ(m.file, "/src/QXUtility/Store/QXStore.cpp");
    // fileName is the path's last component without its extension.
    EXPECT_EQ(m.fileName, "QXStore");
    EXPECT_EQ(m.function, "objectForKey:");
    EXPECT_EQ(m.line, 32);
    EXPECT_EQ(m.tag, std::optional<std::string>("tag"));
    // 1.4e9 seconds is only a lower bound showing the timestamp came from the real clock.
    EXPECT_GT(m.timestamp.timeIntervalSince1970(), 1.4e9);
}

TEST(LogMessage, fileNameIsTheLastComponentWithoutItsExtension) {
    // Only the last extension goes; a dot in a directory is ignored, a name starting with a dot is
    // kept whole, and a path ending in "/" or an empty one gives "".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/src/QXUtility/Store/QXStore.cpp", "QXStore"},
        {"QXStore.mm", "QXStore"},
        {"/a/b.c/file", "file"},
        {"/a/.hidden", ".hidden"},
        {"archive.tar.gz", "archive.tar"},
        {"/dir/", ""},
        {"", ""},
    };
    for (const auto& [path, name] : cases) EXPECT_EQ(sdk::LogMessage::fileNameOf(path), name) << path;
}

TEST(Log, whatReachesEachLoggerFollowsTheCallAndTheLoggerLevels) {
    struct Case {
        const char* name;
        std::optional<std::string> text;
        std::uint32_t flag;
        sdk::LogLevel callLevel;
        size_t toAll;
        size_t toErrorsOnly;
    };
    // An absent text delivers nothing anywhere; a flag outside the call's own level is dropped
    // before any logger level is checked.
    const std::vector<Case> cases = {
        {"error", "e", LogFlagError, LogLevelAll, 1, 1},
        {"warning", "w", LogFlagWarning, LogLevelAll, 1, 0},
        {"verbose", "v", LogFlagVerbose, LogLevelAll, 1, 0},
        {"absentText", std::nullopt, LogFlagError, LogLevelAll, 0, 0},
        {"flagOutsideCallLevel", "d", LogFlagDebug, LogFlagError | LogFlagWarning, 0, 0},
    };
    for (const auto& c : cases) {
        sdk::Log log;
        auto all = std::make_shared<sdk::CapturingLogger>();
        auto errorsOnly = std::make_shared<sdk::CapturingLogger>();
        log.addLogger(all);
        // This logger admits only error messages, so of the cases only "error" reaches it.
        log.addLogger(errorsOnly, LogFlagError);
        logAsync(log, c.flag, c.text, c.callLevel);
        log.flush();
        EXPECT_EQ(all->messages().size(), c.toAll) << c.name;
        EXPECT_EQ(errorsOnly->messages().size(), c.toErrorsOnly) << c.name;
    }
}

TEST(Log, formatterMakesTheLineAndTextIsNeverAFormat) {
    sdk::Log log;
    auto plain = std::make_shared<sdk::CapturingLogger>();
    auto formatted = std::make_shared<sdk::CapturingLogger>();
    formatted->setLogFormatter(std::make_shared<UpperCaseFormatter>());
    log.addLogger(plain);
    log.addLogger(formatted);
    // Percent and brace sequences must come out verbatim in both lines.
    logAsync(log, LogFlagInfo, std::string("100% %@ %d {} %s"));
    log.flush();
    // Without a formatter the line is the message alone.
    EXPECT_EQ(plain->lines(), std::vector<std::string>{"100% %@ %d {} %s"});
    EXPECT_EQ(formatted->lines(), std::vector<std::string>{"Feed:100% %@ %d {} %s!"});
}

TEST(Log, spdlogLoggerWritesTheFormattedLineAsItIs) {
    std::ostringstream out;
    auto output = std::make_shared<spdlog::logger>("test", std::make_shared<spdlog::sinks::ostream_sink_mt>(out));
    auto logger = std::make_shared<sdk::SpdlogLogger>(output);
    logger->setLogFormatter(std::make_shared<UpperCaseFormatter>());
    sdk::Log log;
    log.addLogger(logger);
    for (auto flag : {LogFlagError, LogFlagWarning, LogFlagInfo, LogFlagDebug, LogFlagVerbose}) {
        logAsync(log, flag, std::string("{} %s {0}"));
    }
    log.flush();
    std::string expected;
    // Five calls, one per flag, each giving just the formatted line and a newline, with spdlog
    // adding nothing and not expanding the braces.
    for (int i = 0; i < 5; ++i) expected += "Feed:{} %s {0}!\n";
    EXPECT_EQ(out.str(), expected);
}

TEST(Log, twoThreadsLoggingAtOnceKeepEachThreadsOrder) {
    sdk::Log log;
    auto capture = std::make_shared<sdk::CapturingLogger>();
    log.addLogger(capture);
    constexpr int kPerThread = 500;
    auto writer = [&](const std::string& prefix) {
        for (int i = 0; i < kPerThread; ++i) logAsync(log, LogFlagWarning, prefix + std::to_string(i));
    };
    std::thread a(writer, "a"), b(writer, "b");
    a.join();
    b.join();
    log.flush();

    const auto lines = capture->lines();
    ASSERT_EQ(lines.size(), 2u * kPerThread);
    int nextA = 0, nextB = 0;
    for (const auto& line : lines) {
        // Lines from writer "a" start with 'a'; the rest come from "b".
        int& next = line[0] == 'a' ? nextA : nextB;
        // The threads may interleave, but each one's numbers must appear in the order it logged
        // them.
        EXPECT_EQ(line.substr(1), std::to_string(next)) << line;
        ++next;
    }
    EXPECT_EQ(nextA, kPerThread);
    EXPECT_EQ(nextB, kPerThread);
}

TEST(Log, synchronousCallReturnsAfterDelivery) {
    sdk::Log log;
    auto capture = std::make_shared<sdk::CapturingLogger>();
    log.addLogger(capture);
    // false makes the call synchronous, so the line is checked without a flush.
    log.log(false, LogLevelAll, LogFlagError, 0, "f.cpp", "fn", 1, std::nullopt, std::string("now"));
    EXPECT_EQ(capture->lines(), std::vector<std::string>{"now"});
}

// A logger that itself logs synchronously from the delivery thread.
class EchoLogger final : public sdk::Logger {
public:
    explicit EchoLogger(sdk::Log& log) : log_(log) {}
    int seen = 0;

protected:
    // The first delivery logs once more synchronously from inside write, and every delivery calls
    // flush; the test only ends if neither waits on the delivery already running.
    void write(const sdk::LogMessage& message, const std::string&) override {
        if (++seen == 1) log_.log(false, LogLevelAll, LogFlagInfo, 0, "echo.cpp", "write", 1, std::nullopt, "echo");
        log_.flush();
    }

private:
    sdk::Log& log_;
};

TEST(Log, loggerLoggingSynchronouslyOnTheDeliveryThreadDoesNotWaitOnItself) {
    sdk::Log log;
    auto echo = std::make_shared<EchoLogger>(log);
    log.addLogger(echo);
    logAsync(log, LogFlagInfo, std::string("first"));
    log.flush();
    // Two deliveries: the first message and the one the logger logged itself.
    EXPECT_EQ(echo->seen, 2);
}

TEST(Log, removedLoggerGetsNothingAndALogDeliversEverythingBeforeItGoes) {
    auto kept = std::make_shared<sdk::CapturingLogger>();
    auto removed = std::make_shared<sdk::CapturingLogger>();
    {
        sdk::Log log;
        log.addLogger(kept);
        log.addLogger(removed);
        log.removeLogger(removed);
        EXPECT_EQ(log.allLoggers().size(), 1u);
        for (int i = 0; i < 100; ++i) logAsync(log, LogFlagInfo, std::to_string(i));
    }
    EXPECT_EQ(kept->lines().size(), 100u);
    EXPECT_TRUE(removed->lines().empty());
}

TEST(Log, sharedLogIsOneObject) { EXPECT_EQ(&sdk::Log::shared(), &sdk::Log::shared()); }

}  // namespace
