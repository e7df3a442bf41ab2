#include "platform/foundation/Bundle.h"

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

}  // namespace

std::shared_ptr<Bundle> Bundle::mainBundle() {
    // Never destroyed: workers may still ask for it while static destructors run at exit.
    static auto* mutex = new std::mutex();
    static auto* main = new std::shared_ptr<Bundle>();
    std::string path = mainBundlePath();
    std::lock_guard lock(*mutex);
    if (!*main || (*main)->bundlePath() != path) *main = std::make_shared<Bundle>(path);
    return *main;
}

std::shared_ptr<Bundle> Bundle::bundleWithPath(const std::string& path) {
    if (!FileManager::isDirectoryAtPath(path)) return nullptr;
    return std::make_shared<Bundle>(path);
}

Bundle::Bundle(std::string path) : path_(std::move(path)) {
    auto info = PropertyListSerialization::readFile(path_ + "/Info.plist");
    if (info && info->dictionary()) info_ = *info->dictionary();
}

std::optional<PlistValue> Bundle::objectForInfoDictionaryKey(const std::string& key) const {
    auto it = info_.find(key);
    if (it == info_.end()) return std::nullopt;
    return it->second;
}

std::optional<std::string> Bundle::bundleIdentifier() const {
    auto it = info_.find("CFBundleIdentifier");
    if (it == info_.end() || !it->second.string()) return std::nullopt;
    return *it->second.string();
}

std::optional<std::string> Bundle::pathForResource(const std::string& name, const std::string& type) const {
    if (name.empty()) return std::nullopt;
    std::string file = name;
    std::string ext = "." + type;
    bool hasExt = file.size() >= ext.size() && file.compare(file.size() - ext.size(), ext.size(), ext) == 0;
    if (!type.empty() && !hasExt) file += ext;
    for (const char* folder : kSearchFolders) {
        std::string candidate = path_ + folder + "/" + file;
        if (FileManager::fileExistsAtPath(candidate)) return candidate;
    }
    return std::nullopt;
}

const PlistValue::Dictionary& Bundle::stringsTable(const std::string& table) const {
    std::lock_guard lock(tablesMutex_);
    auto it = tables_.find(table);
    if (it != tables_.end()) return it->second;
    PlistValue::Dictionary strings;
    if (auto path = pathForResource(table, "strings")) {
        auto plist = PropertyListSerialization::readFile(*path);
        if (plist && plist->dictionary()) strings = *plist->dictionary();
    }
    return tables_.emplace(table, std::move(strings)).first->second;
}

std::string Bundle::localizedStringForKey(const std::string& key, const std::optional<std::string>& value,
                                          const std::optional<std::string>& table) const {
    const auto& strings = stringsTable(table && !table->empty() ? *table : "Localizable");
    if (auto it = strings.find(key); it != strings.end() && it->second.string()) return *it->second.string();
    if (value && !value->empty()) return *value;
    return key;
}

}  // namespace ns
