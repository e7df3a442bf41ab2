#pragma once

#include <string>

#include "platform/sdk/logging/LogMessage.h"

namespace sdk {

// Turns one message into the line a logger writes. Called on the delivery thread, possibly
// for several loggers at once, so an implementation must be safe to call concurrently.
class LogFormatter {
public:
    virtual ~LogFormatter() = default;
    virtual std::string formatLogLine(const LogMessage& message) = 0;
};

}  // namespace sdk
