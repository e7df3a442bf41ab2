/*
 * Looks up a deployment setting by key: an environment variable first, then a string in the main
 * bundle's Settings.plist, which is read anew on every call.
 */
#include "platform/foundation/Settings.h"

#include <cstdlib>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/PropertyListSerialization.h"

namespace ns {

std::optional<std::string> Settings::stringForKey(const std::string& key) {
    if (key.empty()) return std::nullopt;
    // A variable that is set wins even when its value is empty. Then the result is an empty
    // string, while `systemVersion` treats an empty value as unset.
    if (const char* env = std::getenv(("CLIPVORA_" + key).c_str())) return std::string(env);
    auto path = Bundle::mainBundle()->pathForResource("Settings", "plist");
    if (!path) return std::nullopt;
    auto plist = PropertyListSerialization::readFile(*path);
    const PlistValue* value = plist ? plist->find(key) : nullptr;
    // A key that holds something other than a string gives nothing, as a missing key does.
    if (!value || !value->string()) return std::nullopt;
    return *value->string();
}

std::string Settings::systemVersion() {
    const char* env = std::getenv("CLIPVORA_SYSTEM_VERSION");
    return (env && *env) ? env : "9.3";
}

}  // namespace ns
