/*
 * Forwards one line unformatted to the given log at the info flag.
 */
#include "QXUtility/SystemLog.h"

namespace QXUtility {

void systemLog(const std::string& line, sdk::Log& log) {
    log.log(true, sdk::LogLevelAll, sdk::LogFlagInfo, 0, __FILE__, __func__, __LINE__, std::nullopt, line);
}

}  // namespace QXUtility
