#include "QXUtility/QXUtility+VersionRecord.h"

#include <algorithm>

#include "QXUtility/QXUtility+System.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/StringValue.h"
#include "platform/sdk/keychain/KeychainStringStore.h"

namespace QXUtility {

namespace {

constexpr const char* kMarkerName = ".QX_IS_UPGRADE_FROM_LOW_VERION";
constexpr const char* kVersionKeyFormat = "QXOnlySetOncePerVersion-%@";
constexpr const char* kInstalledVersionsKey = "QX_INSTALLED_VERSIONS";
constexpr const char* kSystemPrefix = "System-Global-";

std::string appPrefix() { return ns::describe(appBundleId()); }

std::vector<std::string> splitVersions(const std::string& list) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        auto bar = list.find('|', start);
        parts.push_back(list.substr(start, bar - start));
        if (bar == std::string::npos) return parts;
        start = bar + 1;
    }
}

bool listHasVersion(const std::string& list, const std::string& version) {
    auto parts = splitVersions(list);
    return std::find(parts.begin(), parts.end(), version) != parts.end();
}

}  // namespace

bool appVersionRecordInit() {
    const std::string marker = documentsPath(std::string(kMarkerName));
    const std::string versionKey = ns::stringWithFormat(kVersionKeyFormat, appVersion());
    bool keychainLost = false;
    auto stored = sdk::KeychainStringStore(appPrefix()).stringForKey(versionKey, &keychainLost);
    bool result = stored && ns::boolValue(*stored);
    if (!stored) {
        bool existed = ns::FileManager::fileExistsAtPath(marker);
        // A keychain found unreadable at this launch lost its items. The marker still tells of
        // earlier launches, so this launch answers true; the item is rebuilt as "NO", so that
        // later launches of the version do not go on saying so.
        setKeychainAppString(existed && !keychainLost ? "YES" : "NO", versionKey);
        appVersionRecordSetup();
        result = existed;
    }
    if (!ns::FileManager::fileExistsAtPath(marker)) {
        setKeychainAppString("NO", versionKey);
        result = false;
    }
    // A failed write only means the next launch reads the marker as absent.
    ns::FileManager::writeAtomically(marker, "");
    return result;
}

void appVersionRecordSetup() {
    auto version = appVersion();
    // Without a build number there is nothing to record.
    if (!version) return;
    // The list keeps its entries apart with "|", so a version holding one could never be found
    // in it again and would be appended at every launch.
    if (version->find('|') != std::string::npos) {
        ns::Console::log("Version record does not list the version " + ns::Console::quoted(*version) +
                         ": it holds the list's separator \"|\"");
        return;
    }
    auto list = getKeychainAppStringForKey(kInstalledVersionsKey);
    if (list && listHasVersion(*list, *version)) return;
    setKeychainAppString(list ? *list + "|" + *version : *version, kInstalledVersionsKey);
}

std::optional<std::vector<std::string>> appVersionRecordEverInstalledVersions() {
    auto list = getKeychainAppStringForKey(kInstalledVersionsKey);
    if (!list) return std::nullopt;
    return splitVersions(*list);
}

bool appVersionRecordIsEverInstalledVersion(const std::optional<std::string>& version) {
    auto list = getKeychainAppStringForKey(kInstalledVersionsKey);
    return list && version && listHasVersion(*list, *version);
}

bool appVersionRecordIsFirstTimeInstallThisApp() {
    auto list = getKeychainAppStringForKey(kInstalledVersionsKey);
    return !list || splitVersions(*list).size() < 2;
}

void setKeychainAppString(const std::optional<std::string>& value, const std::string& key) {
    sdk::KeychainStringStore(appPrefix()).setString(value, key);
}

std::optional<std::string> getKeychainAppStringForKey(const std::string& key) {
    return sdk::KeychainStringStore(appPrefix()).stringForKey(key);
}

void setKeychainSystemString(const std::optional<std::string>& value, const std::string& key) {
    sdk::KeychainStringStore(kSystemPrefix).setString(value, key);
}

std::optional<std::string> getKeychainSystemStringForKey(const std::string& key) {
    return sdk::KeychainStringStore(kSystemPrefix).stringForKey(key);
}

}  // namespace QXUtility
