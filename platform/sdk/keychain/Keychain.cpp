/*
 * Keeps generic-password items in one property-list file under a directory: the document holds an
 * "items" dictionary keyed by service, and each item is a dictionary with class, accessibility and
 * the data bytes. Every write goes through change. It refuses when locked or when the service
 * holds a NUL, checks the directory (creating it if absent), takes the file lock, loads, applies
 * the edit and saves only when the edit succeeded. Reads check the directory without creating it
 * and load without the lock. The lock state is one process-wide flag shared by every Keychain.
 */
#include "platform/sdk/keychain/Keychain.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/foundation/Console.h"
#include "platform/foundation/FileManager.h"

namespace sdk {

namespace {

using ns::PlistValue;

// Process-wide and shared by every Keychain; atomic because setLocked and the calls that test it
// may run on different threads.
std::atomic<bool> gLocked{false};

constexpr const char* kItemClass = "genp";
constexpr const char* kAccessible = "WhenUnlocked";
constexpr const char* kItemsKey = "items";

// Handed to the store file as its test of a well-formed document: the "items" entry must exist and
// be a dictionary.
bool holdsItems(const PlistValue& plist) {
    const PlistValue* items = plist.find(kItemsKey);
    return items && items->dictionary();
}

// A document without items gives an empty dictionary, so the first change of a fresh file starts
// from no items.
PlistValue::Dictionary itemsOf(const PlistValue& plist) {
    return holdsItems(plist) ? *plist.find(kItemsKey)->dictionary() : PlistValue::Dictionary{};
}

// Each item is rebuilt whole, so an update also rewrites class and accessibility, not just the
// data.
PlistValue newItem(const std::string& data) {
    return PlistValue(PlistValue::Dictionary{
        {"class", PlistValue(kItemClass)},
        {"accessible", PlistValue(kAccessible)},
        {"data", PlistValue(PlistValue::Data(data.begin(), data.end()))},
    });
}

// Null when the item has no "data" entry or that entry is not data; copyGenericPassword then
// answers errSecItemNotFound.
const PlistValue::Data* itemData(const PlistValue& item) {
    const PlistValue* data = item.find("data");
    return data ? data->data() : nullptr;
}

// An unset variable and an empty one both give "", and defaultKeychain treats them alike.
std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

void report(const std::string& line) { ns::Console::log("Keychain " + line); }

// Keeps a lone "/" so the root is not emptied; "/a/b//" becomes "/a/b", so filePath never doubles
// the slash.
std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

Keychain Keychain::defaultKeychain() {
    if (std::string dir = env("CLIPVORA_KEYCHAIN_DIR"); !dir.empty()) return Keychain(dir);
    // An XDG path that is not absolute is ignored, as if unset.
    if (std::string xdg = env("XDG_DATA_HOME"); !xdg.empty() && xdg.front() == '/')
        return Keychain(xdg + "/clipvora-keychain");
    std::string home = env("HOME");
    return Keychain((home.empty() ? std::string("/tmp") : home) + "/.local/share/clipvora-keychain");
}

// file_ calls filePath(), which reads dir_, so dir_ must be set first; the member declaration
// order gives that.
Keychain::Keychain(std::string directory)
    : dir_(withoutTrailingSlashes(std::move(directory))), file_(filePath(), "Keychain", holdsItems, 0600) {}

// The keychain holds secrets: its directory must belong to this user and let no one else in.
int Keychain::checkDirectory(bool create) const {
    struct stat st {};
    // A stat failure other than ENOENT is an I/O error. A missing directory is errSecItemNotFound
    // for reads, and is made with mode 0700 for writes, then stat'ed again so the checks below see
    // it.
    if (::stat(dir_.c_str(), &st) != 0) {
        if (errno != ENOENT) return errSecIO;
        if (!create) return errSecItemNotFound;
        if (!ns::FileManager::createDirectoryAtPath(dir_, true, 0700) || ::stat(dir_.c_str(), &st) != 0) {
            report("directory " + dir_ + " cannot be made (" + ns::Console::errorText(errno) + ")");
            return errSecIO;
        }
    }
    if (!S_ISDIR(st.st_mode)) {
        report("directory " + dir_ + " is not a directory; the keychain is not used");
        return errSecIO;
    }
    // Compared with the effective user, so a directory left by another account is refused rather
    // than written into.
    if (st.st_uid != ::geteuid()) {
        report("directory " + dir_ + " belongs to user " + std::to_string(st.st_uid) +
               ", not to this user; the keychain is not used");
        return errSecIO;
    }
    // Only tightened when group or other bits are set; a failed chmod is not reported and does not
    // refuse the directory.
    if ((st.st_mode & 077) != 0 && ::chmod(dir_.c_str(), 0700) == 0)
        report("directory " + dir_ + " was open to others; it is now private (0700)");
    // The file is tightened only if it exists, is a regular file and belongs to this user;
    // anything else is left alone.
    if (::stat(filePath().c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0 &&
        st.st_uid == ::geteuid() && ::chmod(filePath().c_str(), 0600) == 0)
        report("file " + filePath() + " was open to others; it is now private (0600)");
    return errSecSuccess;
}

template <typename Change>
int Keychain::change(const std::string& service, Change&& apply) {
    // These refusals come before any disk access, so a locked device or a bad service never
    // creates the directory.
    if (isLocked()) return errSecInteractionNotAllowed;
    if (service.find('\0') != std::string::npos) {
        report("refuses the service " + ns::Console::quoted(service) + ": it holds a NUL");
        return errSecParam;
    }
    if (int status = checkDirectory(true); status != errSecSuccess) return status;
    // The lock is held from load to save, so another process cannot write between the two; failing
    // to get it is errSecIO.
    auto held = file_.lock();
    if (!held) return errSecIO;
    auto loaded = file_.load(*held);
    // An unreadable file fails the change instead of being overwritten with an empty set.
    if (!loaded.readable) return errSecIO;
    Items items = itemsOf(loaded.value);
    // A failing edit returns before the save, leaving the file as it was.
    if (int status = apply(items); status != errSecSuccess) return status;
    // The saved document holds only the items; any other top-level entry of the loaded file is not
    // carried over.
    PlistValue doc(PlistValue::Dictionary{{kItemsKey, PlistValue(std::move(items))}});
    return file_.save(*held, doc) ? errSecSuccess : errSecIO;
}

int Keychain::addGenericPassword(const std::string& service, const std::string& data) {
    return change(service, [&](Items& items) {
        // An existing item is left untouched; KeychainStringStore answers this by calling update.
        if (items.count(service)) return errSecDuplicateItem;
        items[service] = newItem(data);
        return errSecSuccess;
    });
}

int Keychain::updateGenericPassword(const std::string& service, const std::string& data) {
    return change(service, [&](Items& items) {
        auto it = items.find(service);
        if (it == items.end()) return errSecItemNotFound;
        it->second = newItem(data);
        return errSecSuccess;
    });
}

int Keychain::deleteGenericPassword(const std::string& service) {
    // erase gives the number of items removed, 0 or 1, so a missing service is errSecItemNotFound.
    return change(service, [&](Items& items) { return items.erase(service) ? errSecSuccess : errSecItemNotFound; });
}

int Keychain::copyGenericPassword(const std::string& service, std::optional<std::string>& data, bool* lostItems) const {
    // Cleared first, so every early return leaves no data and no reported loss.
    data.reset();
    if (lostItems) *lostItems = false;
    if (isLocked()) return errSecInteractionNotAllowed;
    if (service.find('\0') != std::string::npos) return errSecParam;
    if (int status = checkDirectory(false); status != errSecSuccess) return status;
    auto loaded = file_.loadForReading();
    // Set before the readability check, so the caller learns of a set-aside file even on a path
    // that later fails.
    if (lostItems) *lostItems = loaded.startedAfresh;
    if (!loaded.readable) return errSecIO;
    const Items items = itemsOf(loaded.value);
    auto it = items.find(service);
    const PlistValue::Data* bytes = it == items.end() ? nullptr : itemData(it->second);
    if (!bytes) return errSecItemNotFound;
    data.emplace(bytes->begin(), bytes->end());
    return errSecSuccess;
}

void Keychain::setLocked(bool locked) { gLocked = locked; }
bool Keychain::isLocked() { return gLocked; }

}  // namespace sdk
