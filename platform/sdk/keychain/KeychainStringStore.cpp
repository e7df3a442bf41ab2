#include "platform/sdk/keychain/KeychainStringStore.h"

#include "platform/foundation/TextEncoding.h"

namespace sdk {

KeychainStringStore::KeychainStringStore(std::string prefix, Keychain keychain)
    : prefix_(std::move(prefix)), keychain_(std::move(keychain)) {}

bool KeychainStringStore::setString(const std::optional<std::string>& value, const std::string& key) {
    const std::string service = serviceForKey(key);
    if (!value) return keychain_.deleteGenericPassword(service) == Keychain::errSecSuccess;
    int status = keychain_.addGenericPassword(service, *value);
    // The old item is replaced in the same write that brings the new one, so a crash leaves one
    // of the two. Another process may delete the item in between; then it is added after all.
    if (status == Keychain::errSecDuplicateItem) status = keychain_.updateGenericPassword(service, *value);
    if (status == Keychain::errSecItemNotFound) status = keychain_.addGenericPassword(service, *value);
    return status == Keychain::errSecSuccess;
}

std::optional<std::string> KeychainStringStore::stringForKey(const std::string& key, bool* lostItems) const {
    std::optional<std::string> data;
    keychain_.copyGenericPassword(serviceForKey(key), data, lostItems);
    if (!data || !ns::isValidUtf8(*data)) return std::nullopt;
    return data;
}

}  // namespace sdk
