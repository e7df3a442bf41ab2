#include "logformatter/JRMLogFormatter.h"

#include "platform/foundation/Format.h"

namespace {

// Calendar year: the week-based year would show 2019 on 31 December 2018.
constexpr const char* kTimestampPattern = "yyyy-MM-dd HH:mm:ss:SSS";

}  // namespace

std::shared_ptr<JRMLogFormatter> JRMLogFormatter::init() {
    auto formatter = std::make_shared<JRMLogFormatter>();
    sharedDateFormatter();
    return formatter;
}

const ns::DateFormatter& JRMLogFormatter::sharedDateFormatter() {
    // Kept until the process ends: lines may still be formatted while it exits.
    static const ns::DateFormatter* const shared = new ns::DateFormatter(kTimestampPattern);
    return *shared;
}

const char* JRMLogFormatter::letterForFlag(std::uint32_t flag) {
    switch (flag) {
    case sdk::LogFlagError: return "E";
    case sdk::LogFlagWarning: return "W";
    case sdk::LogFlagDebug: return "D";
    case sdk::LogFlagInfo: return "I";
    default: return "V";
    }
}

std::string JRMLogFormatter::formatLogLine(const sdk::LogMessage& message) {
    return ns::stringWithFormat("(%@) [%@ %@][%@:%d]: %@", sharedDateFormatter().stringFromDate(message.timestamp),
                                message.fileName, message.function, letterForFlag(message.flag), message.line,
                                message.message);
}
