/*
 * Keeps registrations in an ObserverList and, on each post, calls those whose name and object
 * filters match the notification. Removal matches by observer address, and a null observer removes
 * nothing. Block-form entries hold their token, so its address stays allocated and unique while
 * registered.
 */
#include "platform/foundation/NotificationCenter.h"

namespace ns {

NotificationCenter& NotificationCenter::defaultCenter() {
    // Lives for the whole process: observers that are themselves process-wide unregister from
    // their destructors during static teardown, in no particular order.
    static auto* center = new NotificationCenter();
    return *center;
}

void NotificationCenter::addObserver(const void* observer, std::optional<std::string> name, const void* object,
                                     Callback callback) {
    // An empty callback registers nothing.
    if (!callback) return;
    entries_.add(Entry{observer, std::move(name), object, std::move(callback), nullptr});
}

std::shared_ptr<NotificationCenter::Token> NotificationCenter::addObserverForName(std::optional<std::string> name,
                                                                                  const void* object,
                                                                                  Callback callback) {
    auto token = std::make_shared<Token>();
    // The token's own address is the observer identity. The entry's shared_ptr keeps the token
    // alive after the caller drops it, so the address cannot be reused by another token. The token
    // is returned even when nothing was registered.
    if (callback) entries_.add(Entry{token.get(), std::move(name), object, std::move(callback), token});
    return token;
}

void NotificationCenter::removeObserver(const void* observer) {
    if (!observer) return;
    entries_.removeIf([&](const Entry& e) { return e.observer == observer; });
}

void NotificationCenter::removeObserver(const void* observer, const std::optional<std::string>& name,
                                        const void* object) {
    if (!observer) return;
    entries_.removeIf([&](const Entry& e) {
        // An absent name or a null object in the request acts as a wildcard.
        return e.observer == observer && (!name || e.name == name) && (!object || e.object == object);
    });
}

void NotificationCenter::post(const Notification& notification) const {
    entries_.forEach(
        [&](const Entry& e) {
            // An entry with no name or a null object accepts any; otherwise it must equal the
            // notification's name and object identity.
            return (!e.name || *e.name == notification.name()) && (!e.object || e.object == notification.objectId());
        },
        [&](const Entry& e) { e.callback(notification); });
}

}  // namespace ns
