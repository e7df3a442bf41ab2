#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/PlistValue.h"

namespace ns {

// A directory of resources with an Info.plist, like the phone's app bundle.
class Bundle {
public:
    // The app's bundle: CLIPVORA_BUNDLE_DIR when set, else the bundle the build made. The
    // directory is looked at on every call so tests can point it elsewhere.
    static std::shared_ptr<Bundle> mainBundle();
    // Nothing when the path is no directory.
    static std::shared_ptr<Bundle> bundleWithPath(const std::string& path);

    explicit Bundle(std::string path);

    const std::string& bundlePath() const { return path_; }
    // Empty when Info.plist is missing or holds no dictionary. A read that failed for a passing
    // reason (no descriptors left) is tried again at the next call, not kept for good.
    PlistValue::Dictionary infoDictionary() const;
    std::optional<PlistValue> objectForInfoDictionaryKey(const std::string& key) const;
    std::optional<std::string> bundleIdentifier() const;

    // The full path of "<name>.<type>" (or of name alone when the type is empty or already its
    // extension), searched in the bundle's top level and then its localisation folders.
    std::optional<std::string> pathForResource(const std::string& name, const std::string& type) const;

    // The text for a key in "<table>.strings" (default "Localizable"), a property-list dictionary.
    // A key the table lacks gives the value when that is given and not empty, else the key.
    std::string localizedStringForKey(const std::string& key, const std::optional<std::string>& value,
                                      const std::optional<std::string>& table = std::nullopt) const;

private:
    // Call with infoMutex_ held: the information dictionary, nothing while it cannot be read.
    const PlistValue::Dictionary* infoLocked() const;
    std::optional<std::string> stringInTable(const std::string& table, const std::string& key) const;

    std::string path_;
    mutable std::mutex infoMutex_;
    mutable std::optional<PlistValue::Dictionary> info_;
    mutable std::mutex tablesMutex_;
    mutable std::map<std::string, PlistValue::Dictionary> tables_;  // only tables that could be read
};

}  // namespace ns
