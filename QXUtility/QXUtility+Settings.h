#pragma once

#include <optional>
#include <string>

#include "platform/foundation/PlistValue.h"

// Boolean settings and the first-touch test, kept in the app's standard user defaults.
namespace QXUtility {

// Stores the value under the key; nothing when either is absent.
void setBoolSetting(const std::optional<ns::PlistValue>& value, const std::optional<std::string>& key);

// A stored text by its truth reading ("YES", " +0012"), a stored number when it is not zero;
// false for anything else, nothing stored or an absent key.
bool getBoolSetting(const std::optional<std::string>& key);

// True the first time a key is asked, then false for good (also after a relaunch, and across
// copies of the app running at once). An absent key is true every time and stores nothing. When
// the preferences cannot be written, false.
bool isFirstTouch(const std::optional<std::string>& key);

}  // namespace QXUtility
