#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "platform/sdk/logging/LogFormatter.h"
#include "platform/sdk/logging/LogMessage.h"

namespace sdk {

// A destination for log messages. Without a formatter a message is written as its bare text.
class Logger {
public:
    virtual ~Logger() = default;

    void setLogFormatter(std::shared_ptr<LogFormatter> formatter);
    std::shared_ptr<LogFormatter> logFormatter() const;

    // Formats and writes one message; called by the log's delivery thread.
    void logMessage(const LogMessage& message);
    // Pushes out whatever the destination buffers.
    virtual void flush() {}

protected:
    virtual void write(const LogMessage& message, const std::string& line) = 0;

private:
    mutable std::mutex mutex_;
    std::shared_ptr<LogFormatter> formatter_;
};

}  // namespace sdk
