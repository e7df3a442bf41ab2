#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/Date.h"

namespace sdk {

// One bit per kind of message; a level is a mask of the flags it lets through.
enum LogFlag : std::uint32_t {
    LogFlagError = 1,
    LogFlagWarning = 2,
    LogFlagInfo = 4,
    LogFlagDebug = 8,
    LogFlagVerbose = 16,
};

using LogLevel = std::uint32_t;
constexpr LogLevel LogLevelOff = 0;
constexpr LogLevel LogLevelAll = LogFlagError | LogFlagWarning | LogFlagInfo | LogFlagDebug | LogFlagVerbose;

// One message on its way to the loggers. It owns copies of every text, because delivery happens
// on another thread after the call that made it has returned.
struct LogMessage {
    std::string message;
    LogLevel level = LogLevelAll;
    std::uint32_t flag = LogFlagInfo;
    int context = 0;
    std::string file;      // the path as the caller gave it
    std::string fileName;  // its last component without the extension
    std::string function;
    std::int32_t line = 0;
    std::optional<std::string> tag;
    ns::Date timestamp;

    // "/src/QXStore.cpp" -> "QXStore".
    static std::string fileNameOf(const std::string& path);
};

}  // namespace sdk
