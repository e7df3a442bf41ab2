/*
 * Reads and writes user-defaults entries for QXStore, logging a warning through the shared log and
 * returning early whenever the key is absent.
 */
#include "QXUtility/Store/QXStore.h"

#include "platform/foundation/Format.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/sdk/logging/Log.h"

namespace {

// The lines these warnings have always named, whatever this file's layout.
constexpr std::int32_t kSetObjectLine = 23;
constexpr std::int32_t kObjectForKeyLine = 32;

// Logs at warning level under the given method name and a fixed line number, with the absent key
// formatted into the message.
void warnInvalidKey(const char* function, std::int32_t line, const std::optional<std::string>& key) {
    sdk::Log::shared().log(true, sdk::LogLevelAll, sdk::LogFlagWarning, 0, __FILE__, function, line, std::nullopt,
                           ns::stringWithFormat("Invalid paremeters: key=%@", key));
}

}  // namespace

void QXStore::setObject(const std::optional<ns::PlistValue>& value, const std::optional<std::string>& key) {
    if (!key) {
        warnInvalidKey("setObject:forKey:", kSetObjectLine, key);
        return;
    }
    const auto defaults = ns::UserDefaults::standardUserDefaults();
    // A present value that holds none also deletes the entry, so storing none never leaves an
    // empty value behind.
    if (!value || value->isNone()) {
        defaults->removeObjectForKey(*key);
        return;
    }
    defaults->setObject(value, *key);
}

std::optional<ns::PlistValue> QXStore::objectForKey(const std::optional<std::string>& key) {
    if (!key) {
        warnInvalidKey("objectForKey:", kObjectForKeyLine, key);
        return std::nullopt;
    }
    return ns::UserDefaults::standardUserDefaults()->objectForKey(*key);
}
