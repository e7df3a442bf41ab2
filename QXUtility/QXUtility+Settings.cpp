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
    defaults->setObject(ns::PlistValue(true), *key);
    return true;
}

}  // namespace QXUtility
