/*
 * Keeps preferences in memory and in one property-list file held through StoreFile. Reads answer
 * from values_ under mutex_. Every change goes through merge, which takes the file's lock,
 * re-reads the file, applies one edit, saves the binary form and then replaces values_ with the
 * file's keys. setObject and setObjectIfAbsent check first, before any lock, that the key and
 * value could be written.
 */
#include "platform/foundation/UserDefaults.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/Home.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/foundation/StringValue.h"

namespace ns {

std::shared_ptr<UserDefaults> UserDefaults::standardUserDefaults() {
    // Never destroyed: workers may still ask for it while static destructors run at exit.
    static auto* mutex = new std::mutex();
    static auto* standard = new std::shared_ptr<UserDefaults>();
    // Home and identifier are looked up on every call, outside the lock; only the swap of the
    // shared object is guarded.
    std::string id = Bundle::mainBundle()->bundleIdentifier().value_or("clipvora");
    std::string path = Home::directory() + "/Library/Preferences/" + id + ".plist";
    std::lock_guard lock(*mutex);
    // A different path replaces the shared object, so a new home gets its own store; callers
    // holding the old pointer keep the old one.
    if (!*standard || (*standard)->filePath() != path) *standard = std::make_shared<UserDefaults>(path);
    return *standard;
}

namespace {

// Passed to StoreFile: only a property list whose top level is a dictionary counts as a store.
bool holdsKeys(const PlistValue& plist) { return plist.dictionary() != nullptr; }

// The keys a loaded file holds, taken out of it.
PlistValue::Dictionary keysOf(PlistValue&& plist) {
    auto* keys = plist.dictionary();
    // A top level that is not a dictionary reads as no keys.
    return keys ? std::move(*keys) : PlistValue::Dictionary{};
}

void put(PlistValue::Dictionary& keys, const std::string& key, std::optional<PlistValue> value) {
    if (value) {
        keys[key] = std::move(*value);
    } else {
        keys.erase(key);
    }
}

bool isStorable(const std::optional<PlistValue>& value, const std::string& key, const std::string& path) {
    // Validating a one-entry dictionary checks the key along with the value.
    const PlistValue entry(PlistValue::Dictionary{{key, value.value_or(PlistValue())}});
    if (PropertyListSerialization::isValidPropertyList(entry)) return true;
    Console::log("Preferences at " + path + " refuse the change under " + Console::quoted(key) +
                 ": the key or a text in the value is not UTF-8 or holds a NUL, or the value nests too deep");
    return false;
}

}  // namespace

UserDefaults::UserDefaults(std::string filePath)
    : file_(std::move(filePath), "Preferences", holdsKeys, 0600) {
    reload();
}

void UserDefaults::reload() { synchronize(); }

bool UserDefaults::synchronize() {
    std::lock_guard lock(mutex_);
    auto loaded = file_.loadForReading();
    // values_ is replaced even when the file is unreadable, with whatever keysOf finds in the
    // loaded value.
    values_ = keysOf(std::move(loaded.value));
    return loaded.readable;
}

// The binary form, as the phone keeps preferences: it holds dates to the microsecond, where the
// XML form keeps whole seconds. The file's keys become this object's whether or not the change
// is made; the change itself only once it is on disk. The dictionary is changed in place: a
// write costs no copy of a large store.
bool UserDefaults::merge(const std::string& key, const std::function<bool(std::optional<PlistValue>&)>& edit) {
    std::lock_guard lock(mutex_);
    // The file's lock is held from the read to the write, so no other process changes the file
    // between them.
    auto held = file_.lock();
    if (!held) return false;
    auto loaded = file_.load(*held);
    if (!loaded.readable) return false;
    PlistValue file(keysOf(std::move(loaded.value)));
    PlistValue::Dictionary& keys = *file.dictionary();
    auto it = keys.find(key);
    // A copy of the old value, so a failed save can put it back and values_ still matches the
    // file.
    const std::optional<PlistValue> before = it == keys.end() ? std::nullopt : std::optional(it->second);
    std::optional<PlistValue> slot = before;
    bool saved = false;
    if (edit(slot)) {
        put(keys, key, std::move(slot));
        saved = file_.save(*held, file, PropertyListSerialization::Format::Binary);
        if (!saved) put(keys, key, before);
    }
    // In every case values_ becomes what the file now holds, keys other processes wrote included.
    values_ = std::move(keys);
    return saved;
}

std::optional<PlistValue> UserDefaults::objectForKey(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

bool UserDefaults::setObject(const std::optional<PlistValue>& value, const std::string& key) {
    // Removal skips the storability check, so a key that could never be stored can still be
    // removed.
    const bool removes = !value || value->isNone();
    if (!removes && !isStorable(value, key, filePath())) return false;
    return merge(key, [&](std::optional<PlistValue>& slot) {
        if (removes) {
            slot.reset();
        } else {
            slot = *value;
        }
        return true;
    });
}

bool UserDefaults::removeObjectForKey(const std::string& key) { return setObject(std::nullopt, key); }

bool UserDefaults::setObjectIfAbsent(const PlistValue& value, const std::string& key) {
    if (value.isNone() || !isStorable(value, key, filePath())) return false;
    return merge(key, [&](std::optional<PlistValue>& slot) {
        // The slot comes from the file just re-read under its lock: a key stored meanwhile by
        // anyone makes the edit decline and the call answer false.
        if (slot) return false;
        slot = value;
        return true;
    });
}

bool UserDefaults::setDate(double secondsSince1970, const std::string& key) {
    return setObject(PlistValue(PlistValue::Date{secondsSince1970}), key);
}

bool UserDefaults::setStringArray(const std::vector<std::string>& value, const std::string& key) {
    PlistValue::Array arr(value.begin(), value.end());
    return setObject(PlistValue(std::move(arr)), key);
}

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const {
    auto v = objectForKey(key);
    if (!v || !v->string()) return std::nullopt;
    return *v->string();
}

std::int64_t UserDefaults::integerForKey(const std::string& key) const {
    auto v = objectForKey(key);
    if (!v) return 0;
    // A stored text is read leniently: "42abc" gives 42, "abc" gives 0; any other kind answers
    // what integer() gives, or 0.
    if (auto s = v->string()) return integerValue(*s);
    return v->integer().value_or(0);
}

double UserDefaults::doubleForKey(const std::string& key) const {
    auto v = objectForKey(key);
    if (!v) return 0;
    // "9.3.2" gives 9.3.
    if (auto s = v->string()) return doubleValue(*s);
    return v->real().value_or(0);
}

bool UserDefaults::boolForKey(const std::string& key) const {
    auto v = objectForKey(key);
    if (!v) return false;
    // Texts such as "YES", "true" or "007" read true; "NO" and "0" read false.
    if (auto s = v->string()) return boolValue(*s);
    return v->boolean().value_or(false);
}

std::optional<double> UserDefaults::dateForKey(const std::string& key) const {
    auto v = objectForKey(key);
    if (!v || !v->date()) return std::nullopt;
    return v->date()->secondsSince1970;
}

std::optional<std::vector<std::string>> UserDefaults::stringArrayForKey(const std::string& key) const {
    auto v = objectForKey(key);
    if (!v || !v->array()) return std::nullopt;
    std::vector<std::string> out;
    for (const auto& item : *v->array()) {
        // One element that is not a text makes the whole answer nothing.
        if (!item.string()) return std::nullopt;
        out.push_back(*item.string());
    }
    return out;
}

std::optional<PlistValue::Dictionary> UserDefaults::dictionaryForKey(const std::string& key) const {
    auto v = objectForKey(key);
    if (!v || !v->dictionary()) return std::nullopt;
    return *v->dictionary();
}

PlistValue::Dictionary UserDefaults::dictionaryRepresentation() const {
    std::lock_guard lock(mutex_);
    // A copy taken under the lock, so the caller may keep it while other threads change values_.
    return values_;
}

}  // namespace ns
