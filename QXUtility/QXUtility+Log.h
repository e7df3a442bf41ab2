#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/sdk/logging/Log.h"

// The library's logging shims: one message with its function, file and line at a fixed flag,
// delivered asynchronously at level all, context 0, no tag. The message is logged as it is,
// never read as a format. Only errors and warnings are logged; the other three do nothing.
namespace QXUtility::QXLog {

void error(const std::optional<std::string>& message, std::string_view function, std::string_view file,
           std::int32_t line, sdk::Log& log = sdk::Log::shared());
void warn(const std::optional<std::string>& message, std::string_view function, std::string_view file,
          std::int32_t line, sdk::Log& log = sdk::Log::shared());
void info(const std::optional<std::string>& message, std::string_view function, std::string_view file,
          std::int32_t line, sdk::Log& log = sdk::Log::shared());
void debug(const std::optional<std::string>& message, std::string_view function, std::string_view file,
           std::int32_t line, sdk::Log& log = sdk::Log::shared());
void verbose(const std::optional<std::string>& message, std::string_view function, std::string_view file,
             std::int32_t line, sdk::Log& log = sdk::Log::shared());

}  // namespace QXUtility::QXLog
