#pragma once

#include <vector>

namespace ui {

enum RemoteNotificationType : unsigned {
    RemoteNotificationTypeNone = 0,
    RemoteNotificationTypeBadge = 1,
    RemoteNotificationTypeSound = 2,
    RemoteNotificationTypeAlert = 4,
};

// The kinds of notice the app asks to show; it has no categories of actions.
struct UserNotificationSettings {
    unsigned types = RemoteNotificationTypeNone;
    static UserNotificationSettings settingsForTypes(unsigned types) { return {types}; }
};

// The app's requests to the push service. The desktop has none, so the requests are kept in
// order for whoever looks; the user's answer never comes. Main thread only.
class RemoteNotifications {
public:
    static RemoteNotifications& shared();

    enum class Kind { Types, UserSettings, Remote };
    struct Request {
        Kind kind;
        unsigned types;
        bool operator==(const Request&) const = default;
    };

    // The older single call for the kinds of notice.
    void registerForRemoteNotificationTypes(unsigned types) { requests_.push_back({Kind::Types, types}); }
    void registerUserNotificationSettings(const UserNotificationSettings& settings) {
        requests_.push_back({Kind::UserSettings, settings.types});
    }
    void registerForRemoteNotifications() { requests_.push_back({Kind::Remote, 0}); }

    const std::vector<Request>& requests() const { return requests_; }
    void reset() { requests_.clear(); }

private:
    std::vector<Request> requests_;
};

}  // namespace ui
