#pragma once

#include <memory>
#include <string>

#include "platform/foundation/DateFormatter.h"
#include "platform/sdk/logging/LogFormatter.h"

namespace ns {
class ThreadDictionary;
}

// Formats a message as "(time) [file function][letter:line]: text", the time with milliseconds.
class JRMLogFormatter final : public sdk::LogFormatter {
public:
    static constexpr const char* kCachedDateFormatterKey = "cachedDateFormatter";

    // The first init() in the process settles the one date formatter that every instance on
    // every thread shares: the one the calling thread's dictionary holds, else a new one.
    static std::shared_ptr<JRMLogFormatter> init();

    std::string formatLogLine(const sdk::LogMessage& message) override;

    // The process's shared formatter; the first call settles it as init() does.
    static const ns::DateFormatter& sharedDateFormatter();

    // The date formatter a thread's dictionary holds under kCachedDateFormatterKey; when there
    // is none, a new one in the user's current locale and the process's time zone, stored there.
    static std::shared_ptr<const ns::DateFormatter> cachedDateFormatter(ns::ThreadDictionary& dictionary);

    // "E", "W", "I", "D" for one flag alone; "V" for verbose and any combination.
    static const char* letterForFlag(std::uint32_t flag);
};
