#pragma once

#include <optional>
#include <string>

#include "platform/foundation/Date.h"
#include "platform/foundation/PlistValue.h"
#include "platform/foundation/URL.h"

// App, system and path information, and moves inside the app's home directory. Nothing here
// throws: failures answer false, nothing or 0.
namespace QXUtility {

// The system version (the CLIPVORA_SYSTEM_VERSION setting) and its leading number.
bool isIOS6();
bool isIOS7();
bool isIOS8();
bool isIOS9();
float iOSVersionValue();
std::string iOSVersionString();

// The main bundle's information value for a key; nothing for an absent key or value.
std::optional<ns::PlistValue> appInfo(const std::optional<std::string>& key);
// The build number ("CFBundleVersion") as text, also when the file holds it as a number.
std::optional<std::string> appVersion();
std::optional<std::string> appBundleId();

// Paths are built by formatting, so an absent name reads "(null)" and a name is inserted as it is.
std::string homeDir();
std::string docDir();
std::string tmpDir();
std::string documentsPath(const std::optional<std::string>& name);
std::string cachesPath(const std::optional<std::string>& name);
// Creates the directory (with its parents) when nothing is at the path; answers the path.
std::optional<std::string> getDirPathCreateIfNeed(const std::optional<std::string>& dirPath);

// Seconds since 1970 at which the system booted, 0 when the kernel does not say.
double systemBootTime();
ns::Date systemBootDate();
// Seconds since boot, 0 when the boot time is not known.
double systemUptime();

// Moves never replace an existing item and work across file systems. The new name must be one
// path component: "", ".", "..", and names with "/" or NUL make the move fail.
bool moveItem(const std::optional<std::string>& src, const std::optional<std::string>& dir,
              const std::optional<std::string>& name);
bool moveItem(const std::optional<std::string>& src, const std::optional<std::string>& dir);
bool moveItemAtSrc(const std::optional<std::string>& src, const std::optional<std::string>& dst);
// Into the Documents directory under the file's own name; only file addresses move.
bool moveItemToDocDir(const std::optional<ns::URL>& url);
void removeItemAtPath(const std::optional<std::string>& path);

}  // namespace QXUtility
