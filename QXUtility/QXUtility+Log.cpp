/*
 * error and warn hand their flag and arguments to one helper, which makes a single call to the
 * log. info, debug and verbose ignore every argument and touch no log.
 */
#include "QXUtility/QXUtility+Log.h"

namespace QXUtility::QXLog {

namespace {

// The arguments after the flag are: context 0, the file and function swapped into the framework's
// order, the line, no tag, and the message.
void logAt(std::uint32_t flag, const std::optional<std::string>& message, std::string_view function,
           std::string_view file, std::int32_t line, sdk::Log& log) {
    // The framework takes the file before the function.
    log.log(true, sdk::LogLevelAll, flag, 0, file, function, line, std::nullopt, message);
}

}  // namespace

void error(const std::optional<std::string>& message, std::string_view function, std::string_view file,
           std::int32_t line, sdk::Log& log) {
    logAt(sdk::LogFlagError, message, function, file, line, log);
}

void warn(const std::optional<std::string>& message, std::string_view function, std::string_view file,
          std::int32_t line, sdk::Log& log) {
    logAt(sdk::LogFlagWarning, message, function, file, line, log);
}

// Debug-level and lower messages are dropped here, whatever log is passed.
void info(const std::optional<std::string>&, std::string_view, std::string_view, std::int32_t, sdk::Log&) {}

void debug(const std::optional<std::string>&, std::string_view, std::string_view, std::int32_t, sdk::Log&) {}

void verbose(const std::optional<std::string>&, std::string_view, std::string_view, std::int32_t, sdk::Log&) {}

}  // namespace QXUtility::QXLog
