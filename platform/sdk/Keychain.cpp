/*
 * Keeps generic-password items in one property list: a dictionary under "items" maps each service
 * to its class, accessible and data entries. Every call first checks the process-wide lock flag.
 * Then, holding one mutex shared by all instances, it loads the whole file, changes it in memory
 * and writes the whole dictionary back. A load that does not succeed ends the call with its status
 * before anything is written.
 */
#include "platform/sdk/Keychain.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <sys/stat.h>

#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyListSerialization.h"

namespace sdk {

namespace {

using ns::PlistValue;

// Shared by every Keychain object, as the single device lock state it stands for.
std::atomic<bool> gLocked{false};

// One lock for every store object: they may share a file, and each change is a read-modify-write.
std::mutex& fileMutex() {
    static std::mutex m;
    return m;
}

constexpr const char* kItemClass = "genp";
constexpr const char* kAccessible = "WhenUnlocked";

struct Items {
    int status = Keychain::errSecSuccess;
    PlistValue::Dictionary byService;
};

// A missing file is an empty store; anything else that does not read as a dictionary of
// items is a status, so that nobody writes over it.
Items load(const std::string& path) {
    struct stat st {};
    // lstat does not follow a symbolic link, so a link at the path counts as an existing file
    // here.
    if (::lstat(path.c_str(), &st) != 0) {
        return errno == ENOENT ? Items{} : Items{Keychain::errSecIO, {}};
    }
    auto bytes = ns::FileManager::contentsAtPath(path);
    if (!bytes) return {Keychain::errSecIO, {}};
    auto plist = ns::PropertyListSerialization::propertyListWithData(*bytes);
    const PlistValue* items = plist ? plist->find("items") : nullptr;
    // Bytes that do not parse, or a parsed list without an "items" dictionary, give errSecDecode.
    if (!items || !items->dictionary()) return {Keychain::errSecDecode, {}};
    return {Keychain::errSecSuccess, *items->dictionary()};
}

int save(const Keychain& keychain, const PlistValue::Dictionary& items) {
    // The directory is created with mode 0700 only when it is not already a directory; an existing
    // one keeps its mode.
    if (!ns::FileManager::isDirectoryAtPath(keychain.directory()) &&
        !ns::FileManager::createDirectoryAtPath(keychain.directory(), true, 0700))
        return Keychain::errSecIO;
    PlistValue doc(PlistValue::Dictionary{{"items", PlistValue(items)}});
    return ns::PropertyListSerialization::writeFile(keychain.filePath(), doc, 0600) ? Keychain::errSecSuccess
                                                                                   : Keychain::errSecIO;
}

const std::string* itemData(const PlistValue& item, std::string& buffer) {
    const PlistValue* data = item.find("data");
    if (!data || !data->data()) return nullptr;
    // Copies the bytes into the caller's buffer and answers a pointer to it. An item without a
    // "data" entry of data type answers null.
    buffer.assign(data->data()->begin(), data->data()->end());
    return &buffer;
}

std::string env(const char* name) {
    const char* v = std::getenv(name);
    // An unset variable and an empty one both give "", and defaultKeychain treats the two alike.
    return v ? v : "";
}

}  // namespace

Keychain Keychain::defaultKeychain() {
    if (std::string dir = env("CLIPVORA_KEYCHAIN_DIR"); !dir.empty()) return Keychain(dir);
    // A relative XDG_DATA_HOME is passed over. When HOME is also empty, the store falls back to a
    // directory under /tmp.
    if (std::string xdg = env("XDG_DATA_HOME"); !xdg.empty() && xdg.front() == '/')
        return Keychain(xdg + "/clipvora-keychain");
    std::string home = env("HOME");
    return Keychain((home.empty() ? std::string("/tmp") : home) + "/.local/share/clipvora-keychain");
}

Keychain::Keychain(std::string directory) : dir_(std::move(directory)) {
    while (dir_.size() > 1 && dir_.back() == '/') dir_.pop_back();
}

int Keychain::addGenericPassword(const std::string& service, const std::string& data) {
    if (isLocked()) return errSecInteractionNotAllowed;
    std::lock_guard lock(fileMutex());
    Items items = load(filePath());
    if (items.status != errSecSuccess) return items.status;
    // A duplicate returns before any write, leaving the file untouched.
    if (items.byService.count(service)) return errSecDuplicateItem;
    items.byService[service] = PlistValue(PlistValue::Dictionary{
        {"class", PlistValue(kItemClass)},
        {"accessible", PlistValue(kAccessible)},
        {"data", PlistValue(PlistValue::Data(data.begin(), data.end()))},
    });
    return save(*this, items.byService);
}

int Keychain::deleteGenericPassword(const std::string& service) {
    if (isLocked()) return errSecInteractionNotAllowed;
    std::lock_guard lock(fileMutex());
    Items items = load(filePath());
    if (items.status != errSecSuccess) return items.status;
    // erase answers the count removed, so a missing service gives errSecItemNotFound without a
    // write.
    if (!items.byService.erase(service)) return errSecItemNotFound;
    return save(*this, items.byService);
}

int Keychain::copyGenericPassword(const std::string& service, std::optional<std::string>& data) const {
    // Cleared first, so every failing path leaves data empty.
    data.reset();
    if (isLocked()) return errSecInteractionNotAllowed;
    std::lock_guard lock(fileMutex());
    Items items = load(filePath());
    if (items.status != errSecSuccess) return items.status;
    auto it = items.byService.find(service);
    std::string buffer;
    if (it == items.byService.end() || !itemData(it->second, buffer)) return errSecItemNotFound;
    data = std::move(buffer);
    return errSecSuccess;
}

void Keychain::setLocked(bool locked) { gLocked = locked; }
bool Keychain::isLocked() { return gLocked; }

}  // namespace sdk
