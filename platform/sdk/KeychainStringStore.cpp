/*
 * Stores optional strings as keychain generic passwords under a service derived from each key.
 * Absence maps to deletion, and only valid UTF-8 is handed back.
 */
#include "platform/sdk/KeychainStringStore.h"

#include <unicode/ustring.h>

namespace sdk {

namespace {

bool isUtf8(const std::string& bytes) {
    if (bytes.empty()) return true;
    // ICU takes int32_t lengths, so larger inputs are refused before converting.
    if (bytes.size() > 0x7fffffff) return false;
    // UTF-8 never needs more UTF-16 units than it has bytes, so this buffer always suffices. The
    // conversion serves only as a check, since ICU reports malformed input as a failing status.
    std::u16string utf16(bytes.size(), u'\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8(reinterpret_cast<UChar*>(utf16.data()), static_cast<int32_t>(utf16.size()), &length,
                  bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    return U_SUCCESS(status);
}

}  // namespace

KeychainStringStore::KeychainStringStore(std::string prefix, Keychain keychain)
    : prefix_(std::move(prefix)), keychain_(std::move(keychain)) {}

bool KeychainStringStore::setString(const std::optional<std::string>& value, const std::string& key) {
    const std::string service = serviceForKey(key);
    // Deleting an item that does not exist answers errSecItemNotFound, so clearing a missing key
    // returns false.
    if (!value) return keychain_.deleteGenericPassword(service) == Keychain::errSecSuccess;
    int status = keychain_.addGenericPassword(service, *value);
    if (status == Keychain::errSecDuplicateItem) {
        status = keychain_.deleteGenericPassword(service);
        if (status == Keychain::errSecSuccess) status = keychain_.addGenericPassword(service, *value);
    }
    return status == Keychain::errSecSuccess;
}

std::optional<std::string> KeychainStringStore::stringForKey(const std::string& key) const {
    std::optional<std::string> data;
    keychain_.copyGenericPassword(serviceForKey(key), data);
    if (!data || !isUtf8(*data)) return std::nullopt;
    return data;
}

}  // namespace sdk
