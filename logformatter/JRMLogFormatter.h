#pragma once

#include <memory>
#include <string>

#include "platform/foundation/DateFormatter.h"
#include "platform/sdk/LogFormatter.h"

// Formats a message as "(time) [file function][letter:line]: text", the time with milliseconds.
class JRMLogFormatter final : public sdk::LogFormatter {
public:
    static std::shared_ptr<JRMLogFormatter> init();

    std::string formatLogLine(const sdk::LogMessage& message) override;

    // One formatter for the whole process, made by the first init() in the process's time zone.
    static const ns::DateFormatter& sharedDateFormatter();

    // "E", "W", "I", "D" for one flag alone; "V" for verbose and any combination.
    static const char* letterForFlag(std::uint32_t flag);
};
