#include "QXUtility/QXUtility+Settings.h"

#include "platform/foundation/StringValue.h"
#include "platform/foundation/UserDefaults.h"

namespace QXUtility {

void setBoolSetting(const std::optional<ns::PlistValue>& value, const std::optional<std::string>& key) {
    if (!value || value->isNone() || !key) return;
    ns::UserDefaults::standardUserDefaults()->setObject(value, *key);
}

bool getBoolSetting(const std::optional<std::string>& key) {
    if (!key) return false;
    const auto stored = ns::UserDefaults::standardUserDefaults()->objectForKey(*key);
    if (!stored) return false;
    if (const auto* text = stored->string()) return ns::boolValue(*text);
    // Numbers of every kind answer whether they are non-zero; dates, data and lists have no truth.
    return stored->boolean().value_or(false);
}

bool isFirstTouch(const std::optional<std::string>& key) {
    if (!key) return true;
    const auto defaults = ns::UserDefaults::standardUserDefaults();
    if (defaults->objectForKey(*key)) return false;
    // Asked of the file under its lock, so that of two running copies only one hears true. A
    // store that cannot record the touch answers false: never twice is the promise kept.
    return defaults->setObjectIfAbsent(ns::PlistValue(true), *key);
}

}  // namespace QXUtility
