#pragma once

#include <optional>
#include <string>
#include <vector>

// The per-version install record and the keychain texts it keeps. The record lives in keychain
// items (they outlive the app) and in an empty marker file in Documents (which does not).
namespace QXUtility {

// Whether this version's first launch found an earlier install in this container. Run once per launch.
bool appVersionRecordInit();
// Appends the running version to the installed-versions list when it is not an entry of it yet.
// A version holding the list's separator "|" is not listed (a console line says so).
void appVersionRecordSetup();
// The recorded versions in the order first recorded; nothing when no list is stored.
std::optional<std::vector<std::string>> appVersionRecordEverInstalledVersions();
// Compared entry by entry: with "11.1" recorded, "1.1" is not installed.
bool appVersionRecordIsEverInstalledVersion(const std::optional<std::string>& version);
bool appVersionRecordIsFirstTimeInstallThisApp();

// Texts in the keychain, scoped to the app (by its bundle identifier) or to the whole system.
// An absent value deletes the item; a read that fails for any reason answers nothing.
void setKeychainAppString(const std::optional<std::string>& value, const std::string& key);
std::optional<std::string> getKeychainAppStringForKey(const std::string& key);
void setKeychainSystemString(const std::optional<std::string>& value, const std::string& key);
std::optional<std::string> getKeychainSystemStringForKey(const std::string& key);

}  // namespace QXUtility
