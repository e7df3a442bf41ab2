#include "platform/foundation/UserDefaults.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Home.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/foundation/StringValue.h"

namespace ns {

std::shared_ptr<UserDefaults> UserDefaults::standardUserDefaults() {
    // Never destroyed: workers may still ask for it while static destructors run at exit.
    static auto* mutex = new std::mutex();
    static auto* standard = new std::shared_ptr<UserDefaults>();
    std::string id = Bundle::mainBundle()->bundleIdentifier().value_or("clipvora");
    std::string path = Home::directory() + "/Library/Preferences/" + id + ".plist";
    std::lock_guard lock(*mutex);
    if (!*standard || (*standard)->filePath() != path) *standard = std::make_shared<UserDefaults>(path);
    return *standard;
}

UserDefaults::UserDefaults(std::string filePath) : path_(std::move(filePath)) { reload(); }

void UserDefaults::reload() {
    auto plist = PropertyListSerialization::readFile(path_);
    std::lock_guard lock(mutex_);
    values_ = (plist && plist->dictionary()) ? *plist->dictionary() : PlistValue::Dictionary{};
}

// The binary form, as the phone keeps preferences: it holds dates to the microsecond, where the
// XML form keeps whole seconds.
bool UserDefaults::writeLocked() const {
    return PropertyListSerialization::writeFile(path_, PlistValue(values_), 0600,
                                                PropertyListSerialization::Format::Binary);
}

bool UserDefaults::synchronize() {
    std::lock_guard lock(mutex_);
    return writeLocked();
}

std::optional<PlistValue> UserDefaults::objectForKey(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

void UserDefaults::setObject(const std::optional<PlistValue>& value, const std::string& key) {
    std::lock_guard lock(mutex_);
    if (!value || value->isNone()) {
        values_.erase(key);
    } else {
        values_[key] = *value;
    }
    writeLocked();
}

void UserDefaults::removeObjectForKey(const std::string& key) { setObject(std::nullopt, key); }

void UserDefaults::setDate(double secondsSince1970, const std::string& key) {
    setObject(PlistValue(PlistValue::Date{secondsSince1970}), key);
}

void UserDefaults::setStringArray(const std::vector<std::string>& value, const std::string& key) {
    PlistValue::Array arr(value.begin(), value.end());
    setObject(PlistValue(std::move(arr)), key);
}

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const {
    auto v = objectForKey(key);
    if (!v || !v->string()) return std::nullopt;
    return *v->string();
}

std::int64_t UserDefaults::integerForKey(const std::string& key) const {
    auto v = objectForKey(key);
    if (!v) return 0;
    if (auto s = v->string()) return integerValue(*s);
    return v->integer().value_or(0);
}

double UserDefaults::doubleForKey(const std::string& key) const {
    auto v = objectForKey(key);
    if (!v) return 0;
    if (auto s = v->string()) return doubleValue(*s);
    return v->real().value_or(0);
}

bool UserDefaults::boolForKey(const std::string& key) const {
    auto v = objectForKey(key);
    if (!v) return false;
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
    return values_;
}

}  // namespace ns
