#pragma once

#include <string>

#include "platform/sdk/logging/Log.h"

namespace QXUtility {

// A plain line for the system log: the library's logging framework at the info flag, taken as
// it is, never as a format.
void systemLog(const std::string& line, sdk::Log& log = sdk::Log::shared());

}  // namespace QXUtility
