#pragma once

#include <optional>
#include <string>

#include "platform/sdk/keychain/Keychain.h"

namespace sdk {

// Texts in the keychain under one prefix: the value for a key is the generic-password item whose
// service is the prefix, ".", and the key, holding the text's UTF-8 bytes.
class KeychainStringStore {
public:
    explicit KeychainStringStore(std::string prefix, Keychain keychain = Keychain::defaultKeychain());

    std::string serviceForKey(const std::string& key) const { return prefix_ + "." + key; }

    // Nothing deletes the item. An existing item is replaced in one atomic write (the add answers
    // that it is there, the update replaces it); when that fails the old item stays. True when
    // the last keychain call succeeded.
    bool setString(const std::optional<std::string>& value, const std::string& key);

    // Nothing for a missing item, a failed read (locked device, unreadable store) and bytes
    // that are not UTF-8. `lostItems` as for Keychain::copyGenericPassword.
    std::optional<std::string> stringForKey(const std::string& key, bool* lostItems = nullptr) const;

private:
    std::string prefix_;
    Keychain keychain_;
};

}  // namespace sdk
