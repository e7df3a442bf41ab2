#pragma once

#include <optional>
#include <string>

#include "platform/foundation/PlistValue.h"

// Objects kept under keys in the app's standard user defaults. A call without a key logs a
// warning and does nothing else.
class QXStore {
public:
    // An absent value removes the key.
    static void setObject(const std::optional<ns::PlistValue>& value, const std::optional<std::string>& key);
    static std::optional<ns::PlistValue> objectForKey(const std::optional<std::string>& key);
};
