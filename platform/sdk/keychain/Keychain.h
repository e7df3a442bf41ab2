#pragma once

#include <optional>
#include <string>

#include "platform/foundation/PlistValue.h"
#include "platform/foundation/StoreFile.h"

namespace sdk {

// Generic-password items keyed by service, kept in one property-list file outside the app's
// container (so they outlive it, as the phone's keychain outlives an app). The file is mode 0600
// in a 0700 directory of this user (looser modes are tightened, another user's directory is
// refused) and is replaced atomically on every change. Every change reads the file, changes it
// and writes it under a file lock, so processes sharing the keychain never lose each other's
// items. A file that cannot be read for now fails every call until it can be; one that reads
// but holds no items is set aside (kept, with a time stamp) and the keychain starts afresh.
class Keychain {
public:
    // The phone's status codes.
    static constexpr int errSecSuccess = 0;
    static constexpr int errSecParam = -50;
    static constexpr int errSecDuplicateItem = -25299;
    static constexpr int errSecItemNotFound = -25300;
    static constexpr int errSecInteractionNotAllowed = -25308;
    static constexpr int errSecIO = -36;

    // CLIPVORA_KEYCHAIN_DIR, else $XDG_DATA_HOME/clipvora-keychain, else
    // ~/.local/share/clipvora-keychain; looked up on each call.
    static Keychain defaultKeychain();
    explicit Keychain(std::string directory);

    const std::string& directory() const { return dir_; }
    std::string filePath() const { return dir_ + "/keychain.plist"; }

    // A service with a NUL in it answers errSecParam: the file could not tell it from its
    // beginning.
    int addGenericPassword(const std::string& service, const std::string& data);
    // Replaces an existing item's data in one write; errSecItemNotFound when there is none.
    int updateGenericPassword(const std::string& service, const std::string& data);
    int deleteGenericPassword(const std::string& service);
    // `lostItems`, when given, tells whether this read found the file unreadable and set it aside:
    // every item it held is gone, which a missing item alone does not tell.
    int copyGenericPassword(const std::string& service, std::optional<std::string>& data,
                            bool* lostItems = nullptr) const;

    // The device's lock state: items readable only while unlocked answer
    // errSecInteractionNotAllowed to every call while it is locked.
    static void setLocked(bool locked);
    static bool isLocked();

private:
    using Items = ns::PlistValue::Dictionary;
    // Runs one change of the items under the file lock; the file is written when the change
    // answers errSecSuccess.
    template <typename Change>
    int change(const std::string& service, Change&& apply);
    int checkDirectory(bool create) const;

    std::string dir_;
    ns::StoreFile file_;
};

}  // namespace sdk
