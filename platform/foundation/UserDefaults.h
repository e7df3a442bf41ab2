#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/PlistValue.h"
#include "platform/foundation/StoreFile.h"

namespace ns {

// A persistent store of preferences, one property-list file. Every change is merged into the
// file at once under the file's lock: the file is read again, this one change applied and the
// result written atomically. So a value is never lost to a crash, two processes on the same
// file keep each other's keys, and the object then also shows what others wrote before. Reads
// answer from memory. Safe to use from several threads.
//
// A file that cannot be read for now (permissions, no descriptors left) is never written over:
// changes fail until it can be read. A file that is no property list of keys is set aside with a
// time stamp, and the store starts empty (see StoreFile).
class UserDefaults {
public:
    // The app's preferences: Library/Preferences/<bundle id>.plist in the home container. The
    // object follows the container, so a test with its own CLIPVORA_HOME gets its own store.
    static std::shared_ptr<UserDefaults> standardUserDefaults();

    // A store on the given file; a missing file starts empty.
    explicit UserDefaults(std::string filePath);

    const std::string& filePath() const { return file_.path(); }

    std::optional<PlistValue> objectForKey(const std::string& key) const;
    // Nothing (or a value that is nothing) removes the key. True when the change is on disk;
    // a key or a text that is not UTF-8 or holds a NUL is refused (false, and a console line),
    // since the file would keep it cut, and so is a value nested too deep or one that would make
    // the file larger than a store may be, since the file could not be read back.
    bool setObject(const std::optional<PlistValue>& value, const std::string& key);
    bool removeObjectForKey(const std::string& key);
    // Stores the value only when the file holds nothing under the key: true when this call
    // stored it. Of several processes asking at once, exactly one is told true.
    bool setObjectIfAbsent(const PlistValue& value, const std::string& key);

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

    bool setString(const std::string& value, const std::string& key) { return setObject(PlistValue(value), key); }
    bool setInteger(std::int64_t value, const std::string& key) { return setObject(PlistValue(value), key); }
    bool setDouble(double value, const std::string& key) { return setObject(PlistValue(value), key); }
    bool setBool(bool value, const std::string& key) { return setObject(PlistValue(value), key); }
    bool setDate(double secondsSince1970, const std::string& key);
    bool setStringArray(const std::vector<std::string>& value, const std::string& key);

    PlistValue::Dictionary dictionaryRepresentation() const;

    // Every change is written when it is made; this reads the file again, so that what other
    // processes wrote shows. False when the file cannot be read.
    bool synchronize();
    // The same, answering nothing.
    void reload();

private:
    // Re-reads the file under its lock, lets the edit change the value under the key (or
    // decline: false), and writes the result.
    bool merge(const std::string& key, const std::function<bool(std::optional<PlistValue>&)>& edit);

    StoreFile file_;
    mutable std::mutex mutex_;
    PlistValue::Dictionary values_;
};

}  // namespace ns
