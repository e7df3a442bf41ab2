#pragma once

#include <optional>
#include <string>

namespace sdk {

// Generic-password items keyed by service, kept in one property-list file outside the app's
// container (so they outlive it, as the phone's keychain outlives an app). The file is mode 0600
// in a 0700 directory and is replaced atomically on every change. A file that exists but cannot
// be read is never overwritten: reads answer not found, changes fail.
class Keychain {
public:
    // The phone's status codes.
    static constexpr int errSecSuccess = 0;
    static constexpr int errSecDuplicateItem = -25299;
    static constexpr int errSecItemNotFound = -25300;
    static constexpr int errSecInteractionNotAllowed = -25308;
    static constexpr int errSecDecode = -26275;
    static constexpr int errSecIO = -36;

    // CLIPVORA_KEYCHAIN_DIR, else $XDG_DATA_HOME/clipvora-keychain, else
    // ~/.local/share/clipvora-keychain; looked up on each call.
    static Keychain defaultKeychain();
    explicit Keychain(std::string directory);

    const std::string& directory() const { return dir_; }
    std::string filePath() const { return dir_ + "/keychain.plist"; }

    int addGenericPassword(const std::string& service, const std::string& data);
    int deleteGenericPassword(const std::string& service);
    int copyGenericPassword(const std::string& service, std::optional<std::string>& data) const;

    // The device's lock state: items readable only while unlocked answer
    // errSecInteractionNotAllowed to every call while it is locked.
    static void setLocked(bool locked);
    static bool isLocked();

private:
    std::string dir_;
};

}  // namespace sdk
