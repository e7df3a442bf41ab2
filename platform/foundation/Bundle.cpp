/*
 * Resolves the main bundle from the CLIPVORA_BUNDLE_DIR environment variable or the compiled
 * default, and answers Info.plist and strings-table lookups. Resources are searched at the top
 * level, then en.lproj, then Base.lproj. Info.plist is read at construction and read again on
 * later access while the last read failed for a transient reason. A missing file is kept as an
 * empty dictionary. Strings tables are cached per name under their own mutex, following the same
 * rule: an absent table is cached as empty, a failed read is not cached.
 */
#include "platform/foundation/Bundle.h"

#include <cerrno>
#include <cstdlib>

#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyListSerialization.h"

#ifndef CLIPVORA_DEFAULT_BUNDLE_DIR
#define CLIPVORA_DEFAULT_BUNDLE_DIR "bundle"
#endif

namespace ns {

namespace {

// Where the phone looks besides the top level: the development language, then the base folder.
constexpr const char* kSearchFolders[] = {"", "/en.lproj", "/Base.lproj"};

std::string mainBundlePath() {
    const char* dir = std::getenv("CLIPVORA_BUNDLE_DIR");
    std::string path = (dir && *dir) ? dir : CLIPVORA_DEFAULT_BUNDLE_DIR;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// The dictionary of a property-list file: empty when the file is missing or holds none, nothing
// when it could not be read for now (no descriptors left, an I/O error), so that the caller
// keeps no empty answer for good.
std::optional<PlistValue::Dictionary> readDictionary(const std::string& path) {
    // errno is cleared first, so a leftover value is not mistaken for the cause.
    errno = 0;
    const auto bytes = FileManager::contentsAtPath(path);
    if (!bytes) {
        const bool absent = errno == ENOENT || errno == ENOTDIR || errno == EISDIR || errno == ELOOP;
        // Only errors that mean the file is not there give an empty dictionary; others give
        // nothing, and the read is tried again later.
        return absent ? std::optional(PlistValue::Dictionary{}) : std::nullopt;
    }
    const auto plist = PropertyListSerialization::propertyListWithData(*bytes);
    // Unparsable bytes, or a top level that is not a dictionary, count as empty and are kept.
    return plist && plist->dictionary() ? *plist->dictionary() : PlistValue::Dictionary{};
}

}  // namespace

std::shared_ptr<Bundle> Bundle::mainBundle() {
    // Never destroyed: workers may still ask for it while static destructors run at exit.
    static auto* mutex = new std::mutex();
    static auto* main = new std::shared_ptr<Bundle>();
    std::string path = mainBundlePath();
    std::lock_guard lock(*mutex);
    // The bundle is rebuilt when the environment path changes. Callers still holding the old
    // pointer keep the old bundle.
    if (!*main || (*main)->bundlePath() != path) *main = std::make_shared<Bundle>(path);
    return *main;
}

std::shared_ptr<Bundle> Bundle::bundleWithPath(const std::string& path) {
    if (!FileManager::isDirectoryAtPath(path)) return nullptr;
    return std::make_shared<Bundle>(path);
}

Bundle::Bundle(std::string path) : path_(std::move(path)), info_(readDictionary(path_ + "/Info.plist")) {}

const PlistValue::Dictionary* Bundle::infoLocked() const {
    // Callers hold infoMutex_. A failed read is retried on each access until one succeeds.
    if (!info_) info_ = readDictionary(path_ + "/Info.plist");
    return info_ ? &*info_ : nullptr;
}

PlistValue::Dictionary Bundle::infoDictionary() const {
    std::lock_guard lock(infoMutex_);
    const auto* info = infoLocked();
    return info ? *info : PlistValue::Dictionary{};
}

std::optional<PlistValue> Bundle::objectForInfoDictionaryKey(const std::string& key) const {
    std::lock_guard lock(infoMutex_);
    const auto* info = infoLocked();
    if (!info) return std::nullopt;
    auto it = info->find(key);
    if (it == info->end()) return std::nullopt;
    return it->second;
}

std::optional<std::string> Bundle::bundleIdentifier() const {
    auto identifier = objectForInfoDictionaryKey("CFBundleIdentifier");
    if (!identifier || !identifier->string()) return std::nullopt;
    return *identifier->string();
}

std::optional<std::string> Bundle::pathForResource(const std::string& name, const std::string& type) const {
    if (name.empty()) return std::nullopt;
    std::string file = name;
    std::string ext = "." + type;
    bool hasExt = file.size() >= ext.size() && file.compare(file.size() - ext.size(), ext.size(), ext) == 0;
    // "Intro" with type "mp4" becomes "Intro.mp4". "Intro.mp4" stays as it is, and an empty type
    // adds nothing.
    if (!type.empty() && !hasExt) file += ext;
    for (const char* folder : kSearchFolders) {
        std::string candidate = path_ + folder + "/" + file;
        if (FileManager::fileExistsAtPath(candidate)) return candidate;
    }
    return std::nullopt;
}

std::optional<std::string> Bundle::stringInTable(const std::string& table, const std::string& key) const {
    std::lock_guard lock(tablesMutex_);
    auto it = tables_.find(table);
    if (it == tables_.end()) {
        const auto path = pathForResource(table, "strings");
        // The lock is held across the file read.
        auto strings = path ? readDictionary(*path) : std::optional(PlistValue::Dictionary{});
        // A failed read is not cached, so the next lookup tries again.
        if (!strings) return std::nullopt;
        it = tables_.emplace(table, std::move(*strings)).first;
    }
    const auto entry = it->second.find(key);
    if (entry == it->second.end() || !entry->second.string()) return std::nullopt;
    return *entry->second.string();
}

std::string Bundle::localizedStringForKey(const std::string& key, const std::optional<std::string>& value,
                                          const std::optional<std::string>& table) const {
    // An empty or absent table name means "Localizable". The lookup falls back to the given value,
    // then to the key itself.
    if (auto text = stringInTable(table && !table->empty() ? *table : "Localizable", key)) return *text;
    if (value && !value->empty()) return *value;
    return key;
}

}  // namespace ns
