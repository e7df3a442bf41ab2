/*
 * Checks the level shims of QXUtility::QXLog against an sdk::Log that carries a capturing logger.
 * Each shim is called with an optional message, a function name, a source path, a line number and
 * the target log. The log is then flushed and the captured messages are inspected. Error and warn
 * each emit one message whose text passes through unformatted, and the other shims emit none. An
 * absent message emits nothing, even from error or warn.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "QXUtility/QXUtility+Log.h"
#include "platform/sdk/logging/CapturingLogger.h"

namespace {

using Shim = void (*)(const std::optional<std::string>&, std::string_view, std::string_view, std::int32_t, sdk::Log&);

// One row of the table holds the shim under test and the flag its message must carry, if any.
struct ShimCase {
    const char* name;
    Shim shim;
    std::optional<std::uint32_t> flag;  // nothing: the shim logs nothing
};

TEST(QXLog, errorAndWarnLogTheTextAsItIsTheOthersNothing) {
    const std::vector<ShimCase> cases = {
        {"error", QXUtility::QXLog::error, sdk::LogFlagError},
        {"warn", QXUtility::QXLog::warn, sdk::LogFlagWarning},
        {"info", QXUtility::QXLog::info, std::nullopt},
        {"debug", QXUtility::QXLog::debug, std::nullopt},
        {"verbose", QXUtility::QXLog::verbose, std::nullopt},
    };
    for (const auto& c : cases) {
        sdk::Log log;
        auto capture = std::make_shared<sdk::CapturingLogger>();
        log.addLogger(capture);
        // The text holds format specifiers, so the test shows they reach the message untouched.
        // The path is expected back as the file's base name with no directory or extension, which
        // here is "QXUtility+Export".
        c.shim(std::string("100%% %@ %d"), "exportAsset:", "/src/QXUtility/QXUtility+Export.cpp", 120, log);
        // The log is flushed before the capture is read, so anything the log still holds reaches
        // the logger first.
        log.flush();
        const auto messages = capture->messages();
        if (!c.flag) {
            EXPECT_TRUE(messages.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(messages.size(), 1u) << c.name;
        const auto& m = messages[0];
        EXPECT_EQ(m.flag, *c.flag) << c.name;
        EXPECT_EQ(m.level, sdk::LogLevelAll) << c.name;
        EXPECT_EQ(m.context, 0) << c.name;
        EXPECT_EQ(m.tag, std::nullopt) << c.name;
        EXPECT_EQ(m.message, "100%% %@ %d") << c.name;
        EXPECT_EQ(m.function, "exportAsset:") << c.name;
        EXPECT_EQ(m.fileName, "QXUtility+Export") << c.name;
        EXPECT_EQ(m.line, 120) << c.name;
    }
}

TEST(QXLog, absentMessageLogsNothing) {
    sdk::Log log;
    auto capture = std::make_shared<sdk::CapturingLogger>();
    log.addLogger(capture);
    QXUtility::QXLog::error(std::nullopt, "f", "file.cpp", 1, log);
    QXUtility::QXLog::warn(std::nullopt, "f", "file.cpp", 1, log);
    log.flush();
    EXPECT_TRUE(capture->messages().empty());
}

}  // namespace
