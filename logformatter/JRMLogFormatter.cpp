#include "logformatter/JRMLogFormatter.h"

#include "platform/foundation/Format.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/ThreadDictionary.h"

namespace {

// Calendar year: the week-based year would show 2019 on 31 December 2018.
constexpr const char* kTimestampPattern = "yyyy-MM-dd HH:mm:ss:SSS";

}  // namespace

std::shared_ptr<JRMLogFormatter> JRMLogFormatter::init() {
    auto formatter = std::make_shared<JRMLogFormatter>();
    // Called only for its side effect, so the shared formatter is settled before any instance
    // formats a line.
    sharedDateFormatter();
    return formatter;
}

const ns::DateFormatter& JRMLogFormatter::sharedDateFormatter() {
    // Settled once, on the first initialising thread, and kept until the process ends: lines
    // may still be formatted while it exits.
    static const auto* const shared =
        new std::shared_ptr<const ns::DateFormatter>(cachedDateFormatter(ns::ThreadDictionary::current()));
    // The shared pointer is heap-allocated and never deleted, so static destruction at exit cannot
    // free the formatter under a late log line.
    return **shared;
}

std::shared_ptr<const ns::DateFormatter> JRMLogFormatter::cachedDateFormatter(ns::ThreadDictionary& dictionary) {
    // A formatter already cached on this thread is reused as it is, whatever pattern it was made
    // with.
    if (auto cached = dictionary.objectForKey<const ns::DateFormatter>(kCachedDateFormatterKey)) return cached;
    std::shared_ptr<const ns::DateFormatter> made = std::make_shared<const ns::DateFormatter>(
        kTimestampPattern, std::nullopt, ns::Locale::currentLocaleIdentifier(ns::Locale::Category::Time));
    // Stored back so that later lookups on this thread find this same object.
    dictionary.setObject(made, kCachedDateFormatterKey);
    return made;
}

const char* JRMLogFormatter::letterForFlag(std::uint32_t flag) {
    // Flags are compared for equality, so a mask holding two bits, such as error together with
    // warning, matches no case and yields "V".
    switch (flag) {
    case sdk::LogFlagError: return "E";
    case sdk::LogFlagWarning: return "W";
    case sdk::LogFlagDebug: return "D";
    case sdk::LogFlagInfo: return "I";
    default: return "V";
    }
}

std::string JRMLogFormatter::formatLogLine(const sdk::LogMessage& message) {
    // For example: "(2018-12-31 23:59:59:123) [Player.cpp play][E:42]: text".
    return ns::stringWithFormat("(%@) [%@ %@][%@:%d]: %@", sharedDateFormatter().stringFromDate(message.timestamp),
                                message.fileName, message.function, letterForFlag(message.flag), message.line,
                                message.message);
}
