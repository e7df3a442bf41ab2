/*
 * Formats through the current formatter, or uses the bare text, and passes both message and line
 * to the subclass's write.
 */
#include "platform/sdk/logging/Logger.h"

namespace sdk {

void Logger::setLogFormatter(std::shared_ptr<LogFormatter> formatter) {
    std::lock_guard lock(mutex_);
    formatter_ = std::move(formatter);
}

std::shared_ptr<LogFormatter> Logger::logFormatter() const {
    std::lock_guard lock(mutex_);
    return formatter_;
}

void Logger::logMessage(const LogMessage& message) {
    // The shared pointer copy keeps the formatter alive outside the lock, even if another thread
    // replaces it meanwhile.
    const auto formatter = logFormatter();
    write(message, formatter ? formatter->formatLogLine(message) : message.message);
}

}  // namespace sdk
