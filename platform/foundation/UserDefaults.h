#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/PlistValue.h"

namespace ns {

// A persistent store of preferences, one property-list file. Every change is written through at
// once (atomically), so a value is never lost to a crash and a fresh object on the same file sees it.
// Safe to use from several threads.
class UserDefaults {
public:
    // The app's preferences: Library/Preferences/<bundle id>.plist in the home container. The
    // object follows the container, so a test with its own CLIPVORA_HOME gets its own store.
    static std::shared_ptr<UserDefaults> standardUserDefaults();

    // A store on the given file; a missing or unreadable file starts empty.
    explicit UserDefaults(std::string filePath);

    const std::string& filePath() const { return path_; }

    std::optional<PlistValue> objectForKey(const std::string& key) const;
    // Nothing (or a value that is nothing) removes the key.
    void setObject(const std::optional<PlistValue>& value, const std::string& key);
    void removeObjectForKey(const std::string& key);

    // Typed reads answer nothing, 0 or false when the key is missing or holds another kind;
    // numbers and texts convert the way the phone's store converts them.
    std::optional<std::string> stringForKey(const std::string& key) const;
    std::int64_t integerForKey(const std::string& key) const;
    double doubleForKey(const std::string& key) const;
    bool boolForKey(const std::string& key) const;
    // Seconds since 1970 of a stored date.
    std::optional<double> dateForKey(const std::string& key) const;
    // Nothing unless every element is a text.
    std::optional<std::vector<std::string>> stringArrayForKey(const std::string& key) const;
    std::optional<PlistValue::Dictionary> dictionaryForKey(const std::string& key) const;

    void setString(const std::string& value, const std::string& key) { setObject(PlistValue(value), key); }
    void setInteger(std::int64_t value, const std::string& key) { setObject(PlistValue(value), key); }
    void setDouble(double value, const std::string& key) { setObject(PlistValue(value), key); }
    void setBool(bool value, const std::string& key) { setObject(PlistValue(value), key); }
    void setDate(double secondsSince1970, const std::string& key);
    void setStringArray(const std::vector<std::string>& value, const std::string& key);

    PlistValue::Dictionary dictionaryRepresentation() const;

    // Writes the file now; false when it cannot be written.
    bool synchronize();
    // Drops what is in memory and reads the file again.
    void reload();

private:
    bool writeLocked() const;

    std::string path_;
    mutable std::mutex mutex_;
    PlistValue::Dictionary values_;
};

}  // namespace ns
