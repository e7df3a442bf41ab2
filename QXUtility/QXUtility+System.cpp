/*
 * Answers app, system and path facts and moves files inside the app's home directory, all through
 * the platform's bundle, settings, clock and file-manager calls. The version checks share one
 * reading of the system version setting, the boot-time figures share one kernel reading, and every
 * move funnels into the three-argument moveItem, which checks the target name before touching the
 * disk.
 */
#include "QXUtility/QXUtility+System.h"

#include <charconv>

#include "platform/foundation/BootClock.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Home.h"
#include "platform/foundation/PathComponents.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/StringValue.h"

namespace QXUtility {

namespace {

// std::to_chars without a precision writes the shortest text that reads back as the same double,
// so 1.5 gives "1.5" where std::to_string would give "1.500000".
std::string shortestText(double number) {
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, number).ptr;
    return std::string(text, end);
}

// The range is half-open: a version value of 8.4 makes isIOS8 true, and 9.0 makes isIOS8 false and
// isIOS9 true.
bool versionInRange(int major) {
    float v = iOSVersionValue();
    return v >= static_cast<float>(major) && v < static_cast<float>(major + 1);
}

}  // namespace

bool isIOS6() { return versionInRange(6); }
bool isIOS7() { return versionInRange(7); }
bool isIOS8() { return versionInRange(8); }
bool isIOS9() { return versionInRange(9); }

float iOSVersionValue() { return ns::floatValue(iOSVersionString()); }

std::string iOSVersionString() { return ns::Settings::systemVersion(); }

// An absent key answers nothing without asking the bundle.
std::optional<ns::PlistValue> appInfo(const std::optional<std::string>& key) {
    if (!key) return std::nullopt;
    return ns::Bundle::mainBundle()->objectForInfoDictionaryKey(*key);
}

// The build number is taken as text: a number in the information file reads as the text the
// phone shows for it ("12", "1.5"). Other kinds have no text.
std::optional<std::string> appVersion() {
    auto value = appInfo("CFBundleVersion");
    if (!value) return std::nullopt;
    if (const auto* text = value->string()) return *text;
    // Booleans go through the same integer reading as integers, so both come out as decimal text.
    if (value->isInteger() || value->isBool()) return std::to_string(*value->integer());
    // Reals use the shortest round-trip text, so a build number stored as the real 1.5 reads
    // "1.5".
    if (value->isReal()) return shortestText(*value->real());
    return std::nullopt;
}

std::optional<std::string> appBundleId() { return ns::Bundle::mainBundle()->bundleIdentifier(); }

std::string homeDir() { return ns::Home::directory(); }

std::string docDir() { return ns::stringWithFormat("%@/Documents", homeDir()); }

std::string tmpDir() { return ns::stringWithFormat("%@/tmp", homeDir()); }

std::string documentsPath(const std::optional<std::string>& name) {
    return ns::stringWithFormat("%@/Documents/%@", homeDir(), name);
}

std::string cachesPath(const std::optional<std::string>& name) {
    return ns::stringWithFormat("%@/Library/Caches/%@", homeDir(), name);
}

// The path comes back unchanged whether or not the directory could be made; a failed creation
// shows up only in later file calls.
std::optional<std::string> getDirPathCreateIfNeed(const std::optional<std::string>& dirPath) {
    if (dirPath && !ns::FileManager::fileExistsAtPath(*dirPath))
        ns::FileManager::createDirectoryAtPath(*dirPath, true);
    return dirPath;
}

// Seconds plus microseconds as a fraction: a boot time of 1000 seconds and 500000 microseconds
// gives 1000.5.
double systemBootTime() {
    auto boot = ns::BootClock::bootTime();
    // A zero seconds count is taken as the kernel not knowing, not as a boot in 1970.
    if (!boot || boot->seconds == 0) return 0;
    return static_cast<double>(boot->seconds) + boot->microseconds / 1e6;
}

ns::Date systemBootDate() { return ns::Date(systemBootTime()); }

double systemUptime() {
    double boot = systemBootTime();
    // Written as !(boot > 0) so that a NaN boot time also answers 0.
    if (!(boot > 0)) return 0;
    auto now = ns::BootClock::now();
    return static_cast<double>(now.seconds) + now.microseconds / 1e6 - boot;
}

bool moveItem(const std::optional<std::string>& src, const std::optional<std::string>& dir,
              const std::optional<std::string>& name) {
    if (!src || !dir) return false;
    // Without a name the source's own last component is used, so "/a/b/c.txt" lands in the
    // directory as "c.txt".
    std::string target = name ? *name : ns::lastPathComponent(*src);
    // The name may come from outside; it must not climb out of the directory or name it.
    if (!ns::isSafePathComponent(target)) return false;
    // Its result is not checked: a directory that could not be made makes the move below fail
    // instead.
    getDirPathCreateIfNeed(*dir);
    return ns::FileManager::moveItemAtPath(*src, ns::appendingPathComponent(*dir, target));
}

bool moveItem(const std::optional<std::string>& src, const std::optional<std::string>& dir) {
    return moveItem(src, dir, std::nullopt);
}

// The destination is split into a directory and a name, so "/x/y/z.dat" moves into "/x/y" under
// "z.dat" and gets the same name check.
bool moveItemAtSrc(const std::optional<std::string>& src, const std::optional<std::string>& dst) {
    if (!dst) return false;
    return moveItem(src, ns::deletingLastPathComponent(*dst), ns::lastPathComponent(*dst));
}

bool moveItemToDocDir(const std::optional<ns::URL>& url) {
    if (!url || !url->isFileURL()) return false;
    std::string name = ns::lastPathComponent(url->path());
    if (!ns::isSafePathComponent(name)) return false;
    return ns::FileManager::moveItemAtPath(url->path(), documentsPath(name));
}

void removeItemAtPath(const std::optional<std::string>& path) {
    if (path) ns::FileManager::removeItemAtPath(*path);
}

}  // namespace QXUtility
